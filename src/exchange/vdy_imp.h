#pragma once
// vdy_imp: the staff allocations Vandry leaves in vdy_reso.dbf in the data folder,
// taken over into actstaff in one write transaction: the clients, projects and
// activities they name added when missing (new activities numbered by the data
// layer), the allocations of the same client, project and activity replaced by the
// file's rows. The file is only read.
#include <QString>

namespace qv {

class Session;

// The file of that name in the folder, its case aside; empty when there is none.
QString fileNoCase(const QString& folder, const QString& name);

// False when the data folder holds no vdy_reso.dbf (nothing changes). A damaged file,
// or one without clt_code, prj_code or act_code, throws StoreError and changes nothing.
bool vdy_imp(Session& s);

} // namespace qv
