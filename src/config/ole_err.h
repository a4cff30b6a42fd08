#pragma once
// The handler put in force around loading a picture file the user chose into a
// picture field (the company logo, a signature).
#include "platform/errors.h"

#include <QString>

namespace qv {

class Session;

// Reports the failed load, empties the caller's chosen file name and lets the
// caller go on after the failed step; the caller leaves the field as it was.
ErrorHandler ole_err(Session& s, QString& chosenFile);

} // namespace qv
