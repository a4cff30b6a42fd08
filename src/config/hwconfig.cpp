/*
 * Edits the single configuration record through a modal form whose controls are mostly bound
 * straight to the record's fields. The constructor copies the record first and only then builds
 * the four pages, because bound controls and write() change the record while the form is open.
 * Values that need translating or that affect other controls go through write(), which notes the
 * field's name. ok() commits what is pending and checks the start day before it closes the form,
 * while cancel() asks changedHere() which fields to put back from the copy.
 */
#include "config/hwconfig.h"

#include "config/ole_err.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/bound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHash>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("hw_utils");
// The positions carry meaning: 0, 1 and 2 stand for the codes B, A and J in both dateFormatText
// and dateFormatCode, so reordering the list changes what is stored.
const QStringList DateFormats = {QStringLiteral("dd/mm/yy"), QStringLiteral("mm/dd/yy"), QStringLiteral("yy/mm/dd")};
// Serves as the choices for cfg_start and, by index, as the captions of the seven working-day
// boxes, so Monday must stay first. weekdayAgrees compares the stored choice with what cdow
// returns, so the spelling has to match it.
const QStringList Weekdays = {QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                              QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
                              QStringLiteral("Sunday")};
// Both the fixed size of the picture label and the limit for scaling: a 400 by 300 picture is
// drawn at 160 by 120, since the height is the tighter limit.
const QSize LogoBox(200, 120);

// Hours: up to three digits before the point and two after.
TextBoxOptions hours() { return {TextFormat{QStringLiteral("999.99"), false}, {}, {}, false}; }

} // namespace

// Blanks and case are dropped before the comparison, so "j " gives "yy/mm/dd" just as "J" does.
QString dateFormatText(const QString& cfg_datt) {
    const QString code = cfg_datt.trimmed().toUpper();
    if (code == QLatin1String("A")) return DateFormats.at(1);
    if (code == QLatin1String("J")) return DateFormats.at(2);
    return DateFormats.at(0);
}

// Needs the exact text of the list; anything unmatched becomes B. A blank cfg_datt is therefore
// shown as "dd/mm/yy" but turns into B only when the user picks that entry.
QString dateFormatCode(const QString& text) {
    if (text == DateFormats.at(1)) return QStringLiteral("A");
    if (text == DateFormats.at(2)) return QStringLiteral("J");
    return QStringLiteral("B");
}

bool weekdayAgrees(const QDate& cfg_first, const QString& cfg_start) {
    return cdow(cfg_first).toUpper() == cfg_start.trimmed().toUpper();
}

HwConfig::HwConfig(Session& s, int page, QWidget* parent)
    : Dialog(parent), s_(s), cfg_(s.alias(QStringLiteral("config"))), bind_(new Bindings(s, this)) {
    setObjectName(QStringLiteral("HW_CONFIG"));
    setWindowTitle(QStringLiteral("Configuration"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("hw_utils.ico"))));
    // left only through OK or Cancel: no close box
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    if (cfg_.eof()) cfg_.goTop();
    copy_ = cfg_.row();
    // Dropping the 'G' fields here is what exempts them from Cancel: changedHere() puts back only
    // fields that copy_ contains.
    for (const FieldDef& f : cfg_.def().fields)
        if (f.type == 'G') copy_.remove(f.name);

    pgfConfig_ = pageFrame(QStringLiteral("pgfConfig"),
                           {QStringLiteral("Company"), QStringLiteral("Dates"), QStringLiteral("Data Paths"),
                            QStringLiteral("Misc Config")},
                           this);
    companyPage(qv::page(pgfConfig_, Company));
    datesPage(qv::page(pgfConfig_, Dates));
    pathsPage(qv::page(pgfConfig_, DataPaths));
    miscPage(qv::page(pgfConfig_, MiscConfig));
    // F1 on a page opens that page's topic, as Help does
    for (int p = Company; p <= MiscConfig; ++p) setHelpTopic(qv::page(pgfConfig_, p), helpTopic(p));

    QPushButton* cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    QPushButton* cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    QPushButton* cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    setDefaultButton(cmdOK);
    setCancelButton(cmdCancel);
    onSignal(cmdOK, &QPushButton::clicked, s_.errors(), [this](bool) { ok(); }, Module);
    onSignal(cmdCancel, &QPushButton::clicked, s_.errors(), [this](bool) { cancel(); }, Module);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(helpTopic(currentPage())); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pgfConfig_);
    lay->addLayout(buttonRow({cmdOK, cmdCancel, cmdHelp}));
    // Pages count from 1 and tab indexes from 0. The clamp keeps odd requests in range: 0 opens
    // index 0 and 7 opens index 3.
    pgfConfig_->setCurrentIndex(std::clamp(page, 1, 4) - 1);
}

HwConfig::~HwConfig() = default;

// The topics stand in page order, so page 2 gives "System-wide parameters"; a number outside 1 to
// 4 is given the topic of the nearest page.
QString HwConfig::helpTopic(int page) {
    static const QStringList topics = {QStringLiteral("Company Information"), QStringLiteral("System-wide parameters"),
                                       QStringLiteral("Data Paths"), QStringLiteral("Charge Classes")};
    return topics.value(std::clamp(page, 1, 4) - 1);
}

int HwConfig::currentPage() const { return pgfConfig_->currentIndex() + 1; }

QWidget* HwConfig::companyPage(QWidget* page) {
    auto* lay = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    FormRows rows(left);
    const struct {
        const char* field;
        const char* caption;
    } fields[] = {{"cfg_code", "Code"},          {"cfg_name", "Name"},       {"cfg_adl1", "Address - 1"},
                  {"cfg_adl2", "Address - 2"},   {"cfg_town", "Town"},       {"cfg_cnty", "County"},
                  {"cfg_contry", "Country"},     {"cfg_pcod", "Post Code"},  {"cfg_telp", "Tel"},
                  {"vat_reg", "VAT No"},         {"co_reg", "Company No"},   {"inv_terms", "Terms"},
                  {"email", "e-mail address"}};
    for (const auto& f : fields) {
        const QString field = QLatin1String(f.field);
        rows.row(QLatin1String(f.caption), bind_->textBox(QStringLiteral("txt") + field, cfg_, field));
    }
    lay->addWidget(left);

    auto* right = new QVBoxLayout;
    imgLogo_ = new QLabel(page);
    imgLogo_->setObjectName(QStringLiteral("imgcmp_logo"));
    imgLogo_->setFixedSize(LogoBox);
    imgLogo_->setAlignment(Qt::AlignCenter);
    imgLogo_->setFrameShape(QFrame::Box);
    showLogo();
    QPushButton* cmdFindLogo = button(QStringLiteral("cmdFindLogo"), QStringLiteral("&Find Logo ..."), page);
    onSignal(cmdFindLogo, &QPushButton::clicked, s_.errors(), [this](bool) { findLogo(); }, Module);
    right->addWidget(imgLogo_);
    right->addWidget(cmdFindLogo);
    right->addStretch();
    lay->addLayout(right);
    return page;
}

QWidget* HwConfig::datesPage(QWidget* page) {
    auto* lay = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    FormRows rows(left);
    // Not bound to the record, because the list shows a format while cfg_datt holds a letter;
    // dateFormatText and dateFormatCode translate between the two.
    auto* cboDateFormat = rows.row(QStringLiteral("Date Format"), new QComboBox(left));
    cboDateFormat->setObjectName(QStringLiteral("cboDateFormat"));
    cboDateFormat->addItems(DateFormats);
    cboDateFormat->setCurrentText(dateFormatText(cfg_.text(QStringLiteral("cfg_datt"))));
    // textActivated reports only choices made by the user, so filling the list and setting its
    // first text write nothing.
    onSignal(cboDateFormat, &QComboBox::textActivated, s_.errors(), [this](const QString& text) {
        const QString code = dateFormatCode(text);
        write(QStringLiteral("cfg_datt"), code);
        // The session's format has to change before datesChanged() tells the bound controls, or
        // they would still be working with the old format.
        s_.dates.format = DateSettings::formatFromCode(code);
        bind_->datesChanged();
    }, Module);
    rows.addWide(bind_->checkBox(QStringLiteral("chkcfg_cent"), QStringLiteral("Show full century in date"), cfg_,
                                 QStringLiteral("cfg_cent")));
    rows.row(QStringLiteral("Min Hours per Week"),
             bind_->textBox(QStringLiteral("txtcfg_hpw"), cfg_, QStringLiteral("cfg_hpw"), hours()));
    rows.row(QStringLiteral("Standard Hours per Week"),
             bind_->textBox(QStringLiteral("txtcfg_normal"), cfg_, QStringLiteral("cfg_normal"), hours()));
    rows.row(QStringLiteral("Max Hours per Week"),
             bind_->textBox(QStringLiteral("txtcfg_max"), cfg_, QStringLiteral("cfg_max"), hours()));
    rows.row(QStringLiteral("Use"),
             bind_->comboBox(QStringLiteral("cbocfg_style"), cfg_, QStringLiteral("cfg_style"),
                             {QStringLiteral("Week Commencing"), QStringLiteral("Week Ending")}));
    cboStart_ = rows.row(QStringLiteral("First/last day of week"),
                         bind_->comboBox(QStringLiteral("cbocfg_start"), cfg_, QStringLiteral("cfg_start"), Weekdays));
    rows.row(QStringLiteral("First date for timesheets"),
             bind_->textBox(QStringLiteral("txtcfg_first"), cfg_, QStringLiteral("cfg_first")));
    QDoubleSpinBox* weeks = bind_->spinner(QStringLiteral("spnlook_ahead"), cfg_, QStringLiteral("look_ahead"), 0, 100);
    weeks->setDecimals(0);
    rows.row(QStringLiteral("Number of weeks look-ahead"), weeks);
    rows.addWide(bind_->checkBox(QStringLiteral("chkcfg_search"), QStringLiteral("Seek missing timesheets"), cfg_,
                                 QStringLiteral("cfg_search")));
    rows.addWide(bind_->checkBox(QStringLiteral("chkcfg_alloc"),
                                 QStringLiteral("Limit user access to allocated activities"), cfg_,
                                 QStringLiteral("cfg_alloc")));
    lay->addWidget(left);

    auto* days = new QGroupBox(QStringLiteral("Working Days"), page);
    days->setObjectName(QStringLiteral("grpWorkingDays"));
    auto* dayRows = new QVBoxLayout(days);
    // Must run in the same order as Weekdays: index 5 joins cfg_sat to the caption "Saturday" and
    // names the box chkcfg_sat.
    const char* dayFields[] = {"cfg_mon", "cfg_tue", "cfg_wed", "cfg_thu", "cfg_fri", "cfg_sat", "cfg_sun"};
    for (int i = 0; i < 7; ++i) {
        const QString field = QLatin1String(dayFields[i]);
        dayRows->addWidget(bind_->checkBox(QStringLiteral("chk") + field, Weekdays.at(i), cfg_, field));
    }
    lay->addWidget(days, 0, Qt::AlignTop);
    return page;
}

QLineEdit* HwConfig::folderRow(QVBoxLayout* rows, const QString& boxName, const QString& field, const QString& buttonName,
                               const QString& caption) {
    // Folder names on this platform are case-sensitive: they are kept as typed.
    QLineEdit* box = bind_->textBox(boxName, cfg_, field);
    box->setMinimumWidth(320);
    QPushButton* cmd = button(buttonName, caption, box->parentWidget());
    cmd->setMinimumWidth(140);
    // The field name is captured by value, since the argument is gone by the time the button is
    // clicked.
    onSignal(cmd, &QPushButton::clicked, s_.errors(), [this, field](bool) { chooseFolder(field); }, Module);
    auto* row = new QHBoxLayout;
    row->addWidget(cmd);
    row->addWidget(box);
    rows->addLayout(row);
    return box;
}

QWidget* HwConfig::pathsPage(QWidget* page) {
    auto* lay = new QVBoxLayout(page);
    folderRow(lay, QStringLiteral("txtcfg_data"), QStringLiteral("cfg_data"), QStringLiteral("cmdDataDir"),
              QStringLiteral("&Data Directory"));
    folderRow(lay, QStringLiteral("txtcfg_arch"), QStringLiteral("cfg_arch"), QStringLiteral("cmdArchDir"),
              QStringLiteral("&Archive Directory"));
    folderRow(lay, QStringLiteral("txtVandryPath"), QStringLiteral("vandry"), QStringLiteral("cmdVandryPath"),
              QStringLiteral("&Temporary Folder"));
    lay->addStretch();
    return page;
}

// A Yes/No list over a logical field, stored through write() as soon as the user chooses. Index 0
// is Yes, so the order of the items decides what is stored; an empty field reads as false and
// shows No.
QComboBox* HwConfig::yesNo(const QString& objectName, const QString& field) {
    auto* box = new QComboBox(this);
    box->setObjectName(objectName);
    box->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    box->setCurrentIndex(cfg_.value(field).toBool() ? 0 : 1);
    onSignal(box, &QComboBox::activated, s_.errors(), [this, field](int index) { write(field, index == 0); },
             Module);
    return box;
}

QWidget* HwConfig::miscPage(QWidget* page) {
    auto* lay = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    FormRows rows(left);
    rows.row(QStringLiteral("Bill fixed fee projects"), yesNo(QStringLiteral("cboBil"), QStringLiteral("cfg_bil")));
    rows.row(QStringLiteral("Bill expenses on fixed fees"), yesNo(QStringLiteral("cboExp"), QStringLiteral("cfg_exp")));
    auto* numbers = new QGroupBox(QStringLiteral("Invoice Numbers"), left);
    numbers->setObjectName(QStringLiteral("grpInvoiceNumbers"));
    FormRows numberRows(numbers);
    numberRows.row(QStringLiteral("Starting Number"),
                   bind_->textBox(QStringLiteral("txtcfg_invs"), cfg_, QStringLiteral("cfg_invs")));
    numberRows.row(QStringLiteral("Current Number"),
                   bind_->textBox(QStringLiteral("txtcfg_invl"), cfg_, QStringLiteral("cfg_invl")));
    rows.addWide(numbers);
    lay->addWidget(left, 0, Qt::AlignTop);

    auto* checks = new QVBoxLayout;
    auto check = [&](const char* field, const QString& caption) {
        const QString f = QLatin1String(field);
        QCheckBox* box = bind_->checkBox(QStringLiteral("chk") + f, caption, cfg_, f);
        checks->addWidget(box);
        return box;
    };
    // The vocabulary terms are read once, as the page is built, and trimmed so that padding does
    // not open a gap inside the caption.
    const QString client = s_.vocabTerm(3).trimmed();
    const QString activity = s_.vocabTerm(5).trimmed();
    const QString subActivity = s_.vocabTerm(6).trimmed();
    check("cfg_chgtyp", QStringLiteral("Show charge type drop-down on timesheet"));
    check("cfg_ovttyp", QStringLiteral("Show overtime class drop-down on timesheet"));
    check("line_mgr", QStringLiteral("Limit employee lists to line manager"));
    check("self_appr", QStringLiteral("Allow users to authorise their own timesheets"));
    check("time_type", QStringLiteral("Use simple daily timesheet "));
    check("rep_type", QStringLiteral("Use combined timesheet / expense report"));
    check("cfg_left", QStringLiteral("Include ex employees in search for missing timesheets"));
    check("show_clt", QStringLiteral("Show ") + client + QStringLiteral(" code on timesheet"));
    chkShowAct_ = check("show_act", QStringLiteral("Show ") + activity + QStringLiteral(" on timesheet"));
    chkShowSub_ = check("show_sub", QStringLiteral("Show ") + subActivity + QStringLiteral(" code on timesheet"));
    check("user_prt", QStringLiteral("Allow users to print reports"));
    checks->addStretch();
    lay->addLayout(checks);

    // Sets the starting state by hand, because toggled reports changes only; the signal is
    // connected afterwards.
    chkShowSub_->setEnabled(chkShowAct_->isChecked());
    onSignal(chkShowAct_, &QCheckBox::toggled, s_.errors(), [this](bool on) { showActChanged(on); }, Module);
    return page;
}

// Writes at the click instead of when the box is left. With both flags on at opening, clearing the
// activity stores false in show_act and show_sub and notes both names, so Cancel can put both back
// to true.
void HwConfig::showActChanged(bool on) {
    // the pair is never stored with the sub-activity shown and the activity not
    write(QStringLiteral("show_act"), on);
    if (!on) {
        write(QStringLiteral("show_sub"), false);
        if (BoundControl* sub = bind_->binding(chkShowSub_)) sub->refresh();
    }
    if (BoundControl* act = bind_->binding(chkShowAct_)) act->refresh();
    chkShowSub_->setEnabled(on);
}

// Draws whatever the record holds now. An empty or unreadable field leaves the pixmap null, and
// the label is then cleared.
void HwConfig::showLogo() {
    QPixmap logo;
    logo.loadFromData(cfg_.value(QStringLiteral("cmp_logo")).toByteArray());
    imgLogo_->setPixmap(logo.isNull() ? QPixmap()
                                      : logo.scaled(LogoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void HwConfig::findLogo() {
    QString file = s_.ui().getFile(QStringLiteral("BMP (*.bmp)"), QStringLiteral("Company Logo"),
                                   QStringLiteral("Accept"));
    if (file.isEmpty()) return;
    // Must be in force before run() starts. The handler holds a reference to file, so the string
    // has to outlive the guard; it does by being declared earlier.
    HandlerGuard guard(s_.errors(), ole_err(s_, file));
    s_.errors().run(QStringLiteral("Find Logo"), [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw StoreError(err::FileDoesNotExist, QStringLiteral("File \"%1\" cannot be read").arg(file));
        const QByteArray data = f.readAll();
        // The bytes are test-decoded before anything is stored, so a file that is not a picture
        // leaves the old logo in the field.
        if (QImage::fromData(data).isNull())
            throw StoreError(err::DataTypeMismatch, QStringLiteral("File \"%1\" is not a picture").arg(file));
        // Stores the file's bytes unchanged, and goes past write(), so the field is not noted in
        // written_.
        cfg_.replace(QStringLiteral("cmp_logo"), data);
    }, Module);
    showLogo();
}

void HwConfig::chooseFolder(const QString& field) {
    static const QHash<QString, QString> titles = {{QStringLiteral("cfg_data"), QStringLiteral("Data Directory")},
                                                   {QStringLiteral("cfg_arch"), QStringLiteral("Archive Directory")},
                                                   {QStringLiteral("vandry"), QStringLiteral("Temporary Folder")}};
    const QString dir = s_.ui().getDir(s_.programFolder, titles.value(field));
    // a cancelled choice leaves the setting as it was
    if (dir.isEmpty()) return;
    write(field, dir);
    bind_->refresh();
}

// Nothing closes until commit() succeeds, and by the time of the weekday check the edits are
// already in the record. With "Tuesday" chosen and a first date on a Monday, the form stays open
// on the Dates page, and Cancel can still put changed fields back.
void HwConfig::ok() {
    if (!bind_->commit()) return;
    s_.dates.century = cfg_.value(QStringLiteral("cfg_cent")).toBool();
    if (!weekdayAgrees(cfg_.value(QStringLiteral("cfg_first")).toDate(), cfg_.text(QStringLiteral("cfg_start")))) {
        s_.ui().messageBox(QStringLiteral("The day of the week and start date\nare not compatible.  Please change"),
                           Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Harnwick Alert"));
        pgfConfig_->setCurrentIndex(Dates - 1);
        cboStart_->setFocus();
        return;
    }
    accept();
}

// Collects the bound fields whose control no longer agrees with the copy, then adds those noted by
// write(). With cfg_hpw opened at 35 and changed to 37.5, the result holds cfg_hpw = 35 and
// nothing for untouched fields.
QVariantMap HwConfig::changedHere() const {
    // A field another session wrote meanwhile (the invoice counter) keeps its value:
    // only what this form changed goes back.
    QVariantMap back;
    const DateSettings& dates = s_.dates;
    for (QWidget* w : findChildren<QWidget*>()) {
        BoundControl* c = bind_->binding(w);
        // The widget test accepts a binding only at its own control, so child widgets inside a
        // control do not count. Fields missing from copy_ have nothing to go back to.
        if (!c || c->widget() != w || !copy_.contains(c->field())) continue;
        if (!sameValue(c->value(), copy_.value(c->field()), c->def(), dates)) back.insert(c->field(), copy_.value(c->field()));
    }
    for (const QString& f : written_)
        if (copy_.contains(f)) back.insert(f, copy_.value(f));
    return back;
}

// The name is noted only after replace() returns, so a write that throws is not counted as a
// change.
void HwConfig::write(const QString& field, const QVariant& value) {
    cfg_.replace(field, value);
    written_.insert(field);
}

// With nothing changed, no transaction is opened. Otherwise all fields go back in one replace()
// and the controls are refreshed after the commit, so they show the restored values before the
// form closes.
void HwConfig::cancel() {
    const QVariantMap back = changedHere();
    if (!back.isEmpty()) {
        WriteTransaction tx(cfg_.database(), Role::Program);
        cfg_.replace(back);
        tx.commit();
    }
    bind_->refresh();
    reject();
}

// The form lives on the stack for the length of the dialog, and help is connected before the
// dialog runs so that its signal has a receiver from the start.
void openConfiguration(Session& s, int page, QWidget* parent) {
    HwConfig form(s, page, parent);
    connectHelp(s, &form);
    s.ui().execDialog(form);
}

} // namespace qv
