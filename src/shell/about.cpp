/*
 * Builds four small boxes: two About boxes, one with links to the makers' pages, and the release
 * notes. The first three share the helpers below for the OK button and for paths in the program
 * folder. The notes box instead reads a text file and keeps its tick box in the configuration row.
 * Each box holds fixed content set up in its constructor, and the session is used again later just
 * by the links and the tick box.
 */
#include "shell/about.h"

#include "platform/desktop/desktop.h"
#include "platform/session.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace qv {

namespace {

// Given to setWindowFlags() as the complete set, so these boxes have a title and a close button
// but ask for no minimise or maximise button.
constexpr Qt::WindowFlags BoxFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// If the image cannot be loaded the pixmap is null and the label stays blank, but it still takes
// up 320 by 160, so the layout does not shift. The proportions are not kept: a 640 by 200 image is
// squeezed to half its width and four fifths of its height.
QLabel* picture(const QString& file, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("imgLogo"));
    l->setPixmap(QPixmap(file));
    l->setScaledContents(true);   // stretched to its frame
    l->setFixedSize(320, 160);
    return l;
}

// The single button is both the default and the cancel button of the box. The box is its parent
// and so owns it.
QPushButton* okFor(Dialog& box) {
    QPushButton* ok = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), &box);
    box.setDefaultButton(ok);
    box.setCancelButton(ok);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    return ok;
}

// Joins the path without testing that the file exists, so each caller copes with a missing one.
QString programFile(const Session& s, const char* name) {
    return QDir(s.programFolder).filePath(QString::fromLatin1(name));
}

QLabel* link(Session& s, const QString& objectName, const QString& caption, const QString& url, QWidget* parent) {
    // Address and caption are escaped because the label reads them as HTML: "a&b" has to be
    // written as "a&amp;b".
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), caption.toHtmlEscaped()),
                         parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links by itself, so the click is passed to desktopOpen(). The
    // connection ends with parent, but the session is held by reference and must outlive the box.
    QObject::connect(l, &QLabel::linkActivated, parent, [&s](const QString& target) { desktopOpen(s, target); });
    return l;
}

} // namespace

// A missing file, a missing key and a blank value all lead to the default. A value "host/help"
// comes back as "host/help/", and one that already ends in a slash is left alone, so callers can
// append a page name directly.
QString makersSite(const QString& programFolder) {
    QSettings ini(QDir(programFolder).filePath(QStringLiteral("quorvella.ini")), QSettings::IniFormat);
    QString site = ini.value(QStringLiteral("web/makersSite")).toString().trimmed();
    if (site.isEmpty()) site = QString::fromLatin1(DefaultMakersSite);
    if (!site.endsWith(QLatin1Char('/'))) site += QLatin1Char('/');
    return site;
}

AboutQvl::AboutQvl(Session& s, QWidget* parent) : Dialog(parent) {
    setObjectName(QStringLiteral("ABOUTHW"));
    setWindowTitle(QStringLiteral("About Quorvella"));
    setWindowFlags(BoxFlags);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture(programFile(s, "qvllogo.jpg"), this), 0, Qt::AlignCenter);
    layout->addWidget(label(QStringLiteral("lblVersion"), QStringLiteral("Version 10.0.0"), this), 0, Qt::AlignCenter);
    cmdOK_ = okFor(*this);
    layout->addLayout(buttonRow({cmdOK_}, Qt::AlignCenter));
}

AboutHw::AboutHw(Session& s, QWidget* parent) : Dialog(parent) {
    setObjectName(QStringLiteral("ABOUTHW"));
    setWindowTitle(QStringLiteral("About Harnwick Time Recording System"));
    setWindowIcon(QIcon(programFile(s, "harnwick.ico")));
    setWindowFlags(BoxFlags);
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(QPixmap(programFile(s, "harnwick.ico")));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    for (const char* text : {"Harnwick", "Time Recording System", "Version 8.10"})
        layout->addWidget(new QLabel(QString::fromLatin1(text), this), 0, Qt::AlignCenter);
    cmdOK_ = okFor(*this);
    layout->addLayout(buttonRow({cmdOK_}, Qt::AlignCenter));
}

QvlOnline::QvlOnline(Session& s, QWidget* parent) : Dialog(parent) {
    setObjectName(QStringLiteral("ABOUTHW"));
    setWindowTitle(QStringLiteral("About Quorvella"));
    setWindowFlags(BoxFlags);
    // Read each time the box is built, so a changed setting shows the next time it is opened.
    const QString site = makersSite(s.programFolder);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture(programFile(s, "qvllogo.jpg"), this), 0, Qt::AlignCenter);
    lblFaq_ = link(s, QStringLiteral("lblFaq"), QStringLiteral("Quorvella FAQ"), site + QStringLiteral("faq.htm"), this);
    lblLatest_ = link(s, QStringLiteral("lblLatest"), QStringLiteral("Quorvella Latest Version"),
                      site + QStringLiteral("support.htm"), this);
    layout->addWidget(lblFaq_, 0, Qt::AlignCenter);
    layout->addWidget(lblLatest_, 0, Qt::AlignCenter);
    cmdOK_ = okFor(*this);
    layout->addLayout(buttonRow({cmdOK_}, Qt::AlignCenter));
}

WhatsNew::WhatsNew(Session& s, QWidget* parent) : Dialog(parent) {
    setObjectName(QStringLiteral("whatsnew"));
    setWindowTitle(QStringLiteral("Quorvella - What's New"));
    // Written out in full because setWindowFlags() replaces what was there, and this box also
    // stays on top of other windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    edtNotes_ = new QPlainTextEdit(this);
    edtNotes_->setObjectName(QStringLiteral("edtNotes"));
    edtNotes_->setReadOnly(true);
    // The file is read whole as UTF-8. If it cannot be opened, the explanation appears in the same
    // text area and the box still works.
    QFile notes(programFile(s, "qvlwhat.txt"));
    if (notes.open(QIODevice::ReadOnly | QIODevice::Text))
        edtNotes_->setPlainText(QString::fromUtf8(notes.readAll()));
    else
        edtNotes_->setPlainText(QStringLiteral("The release notes (qvlwhat.txt) are not in the program folder."));
    layout->addWidget(edtNotes_);

    chkNoShow_ = new QCheckBox(QStringLiteral("Don't show me again"), this);
    chkNoShow_->setObjectName(QStringLiteral("chkNoShow"));
    // The stored choice is set before the signal is connected below, so opening the box does not
    // write the value straight back.
    if (s.hasAlias(QStringLiteral("config")))
        chkNoShow_->setChecked(s.alias(QStringLiteral("config")).value(QStringLiteral("cfg_chkno")).toBool());
    // Each toggle is stored at once and does not wait for Close. The alias is looked for again
    // because config may have been opened or closed since the box was built; without it the tick
    // is not kept.
    onSignal(chkNoShow_, &QCheckBox::toggled, s.errors(), [&s](bool on) {
        if (s.hasAlias(QStringLiteral("config"))) s.alias(QStringLiteral("config")).replace(QStringLiteral("cfg_chkno"), on);
    }, QStringLiteral("whatsnew"));
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("Close"), this);
    setDefaultButton(cmdClose_);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(chkNoShow_);
    row->addStretch();
    row->addWidget(cmdClose_);
    layout->addLayout(row);
}

} // namespace qv
