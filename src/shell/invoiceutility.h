#pragma once
// What the invoice utility takes of the shell: the logon, the splash, the About box
// and the exit routine.
#include "invoicing/hw_inv_util.h"

namespace qv {

InvoiceUtilityParts invoiceUtilityParts();

} // namespace qv
