#pragma once
// The administration screens of this folder under their creation names:
// clt_list (clients), projscrn (proj_det), act_list (acts), dep_list (dep_code)
// and job_list (jobs). Any other name is
// created as the class library creates it.
#include "screens/adm_form.h"

#include <functional>
#include <memory>

namespace qv {

class MainWindow;

std::unique_ptr<AdmForm> createAdminScreen(Session& s, const QString& name, QWidget* parent = nullptr);

// The Help button of an administration screen: opens the help at the screen's topic.
QPushButton* helpButton(Session& s, const std::function<QString()>& topic, QWidget* parent);

// The modeless screen of that name open in the workspace, brought forward; null when none.
QWidget* bringForward(MainWindow* w, const QString& objectName);

} // namespace qv
