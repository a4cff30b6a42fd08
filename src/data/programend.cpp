#include "data/programend.h"

#include "platform/session.h"

namespace qv {

void endProgram(Session& s) {
    if (s.quit) s.quit();
    throw ProgramEnded(true);
}

void stopProgram(Session& s) {
    s.closeAllAliases();
    s.db().close();
    throw ProgramEnded(false);
}

} // namespace qv
