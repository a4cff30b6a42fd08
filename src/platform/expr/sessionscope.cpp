/*
 * Presents a session to expressions as one scope. The named values are a map built when the scope
 * is made, so a later change to a session variable does not show in it. Aliases and the clock are
 * instead asked of the session at each use, through lambdas that hold it by reference. The session
 * must therefore outlive the scope.
 */
#include "platform/expr/sessionscope.h"

#include "platform/session.h"

namespace qv {

// The keys are the names an expression can use, so a new session variable stays unknown to
// expressions until it gets an entry here. The type of each member decides the type of the
// QVariant stored for it.
QVariantMap sessionValues(const Session& s) {
    return {
        {QStringLiteral("main_user"), s.main_user},
        {QStringLiteral("gooduser"), s.gooduser},
        {QStringLiteral("Administrator"), s.Administrator},
        {QStringLiteral("AllowViewAll"), s.AllowViewAll},
        {QStringLiteral("AllowPost"), s.AllowPost},
        {QStringLiteral("AllowAdd"), s.AllowAdd},
        {QStringLiteral("allowinvoicing"), s.allowinvoicing},
        {QStringLiteral("allowclientadmin"), s.allowclientadmin},
        {QStringLiteral("allowuserprt"), s.allowuserprt},
        {QStringLiteral("AllowLock"), s.AllowLock},
        {QStringLiteral("current_log"), s.current_log},
        {QStringLiteral("filesopen"), s.filesopen},
        {QStringLiteral("vocDepartment"), s.vocDepartment},
        {QStringLiteral("vocClient"), s.vocClient},
        {QStringLiteral("vocProject"), s.vocProject},
        {QStringLiteral("vocActivity"), s.vocActivity},
        {QStringLiteral("vocSubActTS"), s.vocSubActTS},
        {QStringLiteral("mFromDate"), s.mFromDate},
        {QStringLiteral("mToDate"), s.mToDate},
        {QStringLiteral("mdepcode"), s.mdepcode},
        {QStringLiteral("mcltcode"), s.mcltcode},
        {QStringLiteral("mprjcode"), s.mprjcode},
        {QStringLiteral("mactcode"), s.mactcode},
        {QStringLiteral("mempcode"), s.mempcode},
        {QStringLiteral("msubact"), s.msubact},
        {QStringLiteral("mprjmgr"), s.mprjmgr},
        {QStringLiteral("mlinemgr"), s.mlinemgr},
        {QStringLiteral("mdayscale"), s.mdayscale},
        {QStringLiteral("mRepName"), s.mRepName},
        {QStringLiteral("s_date"), s.s_date},
        {QStringLiteral("f_date"), s.f_date},
        {QStringLiteral("cMonthEnd"), s.cMonthEnd},
        {QStringLiteral("nPeriodType"), s.nPeriodType},
        {QStringLiteral("FilterName"), s.FilterName},
        {QStringLiteral("pbOK_To_Search"), s.pbOK_To_Search},
        {QStringLiteral("day_of_week"), s.day_of_week},
        {QStringLiteral("myProject"), s.myProject},
        {QStringLiteral("current_person"), s.current_person},
        {QStringLiteral("progdir"), s.progdir},
        {QStringLiteral("tempdir"), s.tempdir},
    };
}

AliasScope sessionScope(Session& s, Alias& primary) {
    // hasAlias is asked first, so an unknown name gives a null pointer and alias() is called only
    // for names the session has. The pointer refers to the session's own alias.
    AliasScope scope(primary, [&s](const QString& name) -> Alias* {
        return s.hasAlias(name) ? &s.alias(name) : nullptr;
    });
    scope.setNamed(sessionValues(s))
        .setExactCompare(s.exactCompare)
        .setClock([&s] { return s.now(); })
        .setDateSettings(s.dates);
    return scope;
}

} // namespace qv
