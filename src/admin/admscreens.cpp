/*
 * Maps creation names to administration screens and holds two helpers for them, a Help button and
 * a way to bring an open screen forward.
 */
#include "admin/admscreens.h"

#include "admin/acts.h"
#include "admin/clients.h"
#include "admin/dep_code.h"
#include "admin/proj_det.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "screens/harnwick.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace qv {

std::unique_ptr<AdmForm> createAdminScreen(Session& s, const QString& name, QWidget* parent) {
    std::unique_ptr<AdmForm> f;
    if (name == QLatin1String("clt_list")) f = std::make_unique<ClientScreen>(s, parent);
    else if (name == QLatin1String("projscrn")) f = std::make_unique<ProjScreen>(s, parent);
    else if (name == QLatin1String("act_list")) f = std::make_unique<ActScreen>(s, parent);
    else if (name == QLatin1String("dep_list")) f = std::make_unique<DepScreen>(s, parent);
    else if (name == QLatin1String("job_list")) f = std::make_unique<JobScreen>(s, parent);
    else return createAdmForm(s, name, parent);
    // Reached only by the screens built here; the fallback returns before it, so its object name
    // is left as createAdmForm() set it.
    f->setObjectName(name);
    return f;
}

QPushButton* helpButton(Session& s, const std::function<QString()>& topic, QWidget* parent) {
    QPushButton* b = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), parent);
    // Keeps Enter in a dialog from pressing Help.
    b->setAutoDefault(false);
    // The topic is asked for at each click, so a screen whose topic depends on its mode opens the
    // right one.
    onSignal(b, &QPushButton::clicked, s.errors(), [&s, topic](bool) { openHelp(s, topic()); });
    return b;
}

// A null window gives null.
QWidget* bringForward(MainWindow* w, const QString& objectName) {
    QWidget* open = w ? w->screen(objectName) : nullptr;
    if (auto* sub = open ? qobject_cast<QMdiSubWindow*>(open->parentWidget()) : nullptr)
        w->workspace()->setActiveSubWindow(sub);
    return open;
}

} // namespace qv
