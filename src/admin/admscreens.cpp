#include "admin/admscreens.h"

#include "admin/acts.h"
#include "admin/clients.h"
#include "admin/proj_det.h"
#include "platform/desktop/desktop.h"
#include "platform/session.h"
#include "screens/harnwick.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace qv {

std::unique_ptr<AdmForm> createAdminScreen(Session& s, const QString& name, QWidget* parent) {
    std::unique_ptr<AdmForm> f;
    if (name == QLatin1String("clt_list")) f = std::make_unique<ClientScreen>(s, parent);
    else if (name == QLatin1String("projscrn")) f = std::make_unique<ProjScreen>(s, parent);
    else if (name == QLatin1String("act_list")) f = std::make_unique<ActScreen>(s, parent);
    else return createAdmForm(s, name, parent);
    f->setObjectName(name);
    return f;
}

QPushButton* helpButton(Session& s, const std::function<QString()>& topic, QWidget* parent) {
    QPushButton* b = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), parent);
    b->setAutoDefault(false);
    onSignal(b, &QPushButton::clicked, s.errors(), [&s, topic](bool) {
        // The topic's page of the help folder, else the help's index.
        const QDir help(QDir(s.programFolder).filePath(QStringLiteral("help")));
        QString page = topic().toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        page = help.filePath(page + QStringLiteral(".html"));
        if (!QFileInfo::exists(page)) page = help.filePath(QStringLiteral("index.html"));
        desktopOpen(s, QUrl::fromLocalFile(page).toString());
    });
    return b;
}

} // namespace qv
