/*
 * Shows the postlist table in a coloured grid and lets the user open a row's timesheet or switch
 * its authorisation. postthem closes an earlier copy of the form, rebuilds the table and opens a
 * new form only when there are rows. summary and authorise both start with rowHeader, which finds
 * the stored sheet or reports that there is none. The row colours come from the list's own
 * tim_exists and tim_posted, while the actions go by the stored status, so both actions update
 * tim_posted and then refresh the grid.
 */
#include "sheets/postthem.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "sheets/postthem_rules.h"
#include "sheets/viewlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("postthem");
const QString PostList = QStringLiteral("postlist");
const QString Title = QStringLiteral("Quorvella");
const QColor Red(255, 0, 0), Blue(0, 0, 255), White(255, 255, 255), Black(0, 0, 0);

QWidget* sample(const QColor& colour, const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(w);
    box->setFrameShape(QFrame::Box);
    box->setFixedSize(28, 16);
    // Without this the frame would not paint its own Window colour and the sample would show the
    // background behind it.
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    box->setPalette(p);
    lay->addWidget(box);
    lay->addWidget(new QLabel(text, w));
    lay->addStretch();
    return w;
}

} // namespace

frmAuthorise::frmAuthorise(Session& s, QWidget* parent) : QWidget(parent), s_(s) {
    setObjectName(QStringLiteral("frmAuthorise"));
    setWindowTitle(QStringLiteral("Missing Timesheets and Authorisations"));
    setWindowIcon(QIcon(QDir(s_.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    Alias& list = s_.alias(PostList);
    grdList = new Grid(s_, list, this);
    grdList->setObjectName(QStringLiteral("grdList"));
    const std::pair<const char*, const char*> cols[] = {
        {"emp_code", "Code"}, {"full_name", "Name"}, {"tim_wedate", "Period"}, {"tim_tothrs", "Hours"}};
    for (const auto& [field, header] : cols) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.header = QLatin1String(header);
        c.readOnly = true;
        // a double-click on Code, Period or Hours is Summary; on Name nothing
        if (c.field != QLatin1String("full_name")) c.lookup = [this] { runGuarded(s_.errors(), [this] { summary(); }, Module); };
        grdList->addColumn(c);
    }
    // The missing test comes first, so tim_posted counts only for a sheet that exists. Text is
    // white on blue and black on the other two colours.
    grdList->setRowColours([](const GridRow& r) {
        RowColours c;
        if (!r.value(QStringLiteral("tim_exists")).toBool())
            c.background = Red;
        else if (r.value(QStringLiteral("tim_posted")).toBool())
            c.background = Blue;
        else
            c.background = White;
        c.foreground = c.background == Blue ? White : Black;
        return c;
    });

    auto* legend = new QGroupBox(QStringLiteral("Key to background colours"), this);
    legend->setObjectName(QStringLiteral("grpKey"));
    auto* keys = new QVBoxLayout(legend);
    keys->addWidget(sample(White, QStringLiteral("Requires authorisation"), legend));
    keys->addWidget(sample(Blue, QStringLiteral("Authorised in this session"), legend));
    keys->addWidget(sample(Red, QStringLiteral("Missing timesheet"), legend));

    cmdSummary = button(QStringLiteral("cmdSummary"), QStringLiteral("&Summary"), this);
    cmdAuthorise = button(QStringLiteral("cmdAuthorise"), QStringLiteral("&Authorise"), this);
    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    onSignal(cmdSummary, &QPushButton::clicked, s_.errors(), [this](bool) { summary(); }, Module);
    onSignal(cmdAuthorise, &QPushButton::clicked, s_.errors(), [this](bool) { authorise(); }, Module);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WidgetWithChildrenShortcut);

    // the window shows every column whole
    grdList->setMinimumWidth(grdList->horizontalHeader()->length() + grdList->verticalHeader()->sizeHint().width() +
                        grdList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * grdList->frameWidth() + 4);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grdList, 1);
    lay->addWidget(legend);
    lay->addLayout(buttonRow({cmdSummary, cmdAuthorise, cmdClose}));
    resize(560, 420);
}

// Tells the user itself when there is no sheet, so callers just return on 0. A row marked as
// missing is not looked up again: a sheet created since then stays "missing" until the list is
// rebuilt. A row marked as existing is looked up by employee and period, as its header may have
// gone.
qint64 frmAuthorise::rowHeader() {
    Alias& row = s_.alias(PostList);
    // a header gone since the list was built counts as a missing sheet
    const qint64 h = row.eof() || !row.value(QStringLiteral("tim_exists")).toBool()
                         ? 0
                         : currentHeader(s_.db(), row.text(QStringLiteral("emp_code")),
                                         row.value(QStringLiteral("tim_wedate")).toDate());
    if (!h)
        s_.ui().messageBox(QStringLiteral("No timesheet exists!"), Buttons::Ok, Icon::Information, Button::Ok, Title);
    return h;
}

void frmAuthorise::summary() {
    const qint64 h = rowHeader();
    if (!h) return;
    Alias& row = s_.alias(PostList);
    s_.ui().waitWindow(QStringLiteral("Acquiring detailed timesheet records ..."));
    buildViewlist(s_.db(), row.text(QStringLiteral("emp_code")), row.value(QStringLiteral("tim_wedate")).toDate());
    // Cleared before the dialog opens, or the wait text would stay up for as long as the dialog
    // does.
    s_.ui().clearWait();
    {
        // The inner block destroys the dialog before the status is read and the grid refreshed.
        frmViewList view(s_, h, this);
        s_.ui().execDialog(view);
    }
    // The sheet may have been authorised while the dialog was open, so the status is read from the
    // store again rather than taken from the row.
    if (storedAuthorised(s_.db(), h)) row.replace(QStringLiteral("tim_posted"), true);
    grdList->refresh();
}

// A switch, not a one-way action: a second click on the same row takes the authorisation back and
// turns it from blue to white.
void frmAuthorise::authorise() {
    const qint64 h = rowHeader();
    if (!h) return;
    // the stored status decides, not the row's colour
    const bool authorised = storedAuthorised(s_.db(), h);
    // This throws when the record's lock cannot be had. The row is marked only afterwards, so a
    // failed write leaves its colour as it was.
    writeSheetStatus(s_, h, !authorised);
    s_.alias(PostList).replace(QStringLiteral("tim_posted"), !authorised);
    grdList->refresh();
}

frmAuthorise* postthem(Session& s, MainWindow& mw) {
    // The old form's grid reads the postlist alias, which buildPostlist closes before it creates
    // the table again, so the form has to go first.
    if (QWidget* open = mw.screen(QStringLiteral("frmAuthorise"))) {
        // Inside the workspace the form's parent is its sub-window; closing that takes the frame
        // away along with the form.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget()))
            sub->close();
        else
            open->close();
        // Lets the events posted by the close be handled before the rebuild starts.
        QCoreApplication::processEvents();
    }
    s.ui().waitWindow(QStringLiteral("Collating timesheet data ..."));
    const int rows = buildPostlist(s, PeriodCalendar::fromConfig(s));
    // The wait text is cleared before the message here, and at the end on the other path; a new
    // way out needs the same.
    if (rows == 0) {
        s.ui().clearWait();
        s.ui().messageBox(QStringLiteral("All timesheets for your staff are complete!"), Buttons::Ok, Icon::Exclamation,
                          Button::Ok, Title);
        return nullptr;
    }
    // buildPostlist has closed the alias, so it is opened again on the new rows. This must come
    // before the form is created, as its constructor asks the session for that alias.
    Alias& list = s.openAlias(PostList);
    list.goTop();
    auto* form = new frmAuthorise(s);
    QMdiSubWindow* sub = mw.addScreen(form);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    s.ui().clearWait();
    return form;
}

} // namespace qv
