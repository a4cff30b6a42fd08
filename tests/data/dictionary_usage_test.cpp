// Every table and field the code relies on is in the dictionary with the type it
// expects. Whoever writes code against a field adds its line to the table below.
#include "data/dictionary.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct Use {
    const char* table;
    const char* field;
    char type;
    int width = 0;       // 0: any width
    int decimals = -1;   // -1: any
    bool atLeast = false;   // width is a minimum rather than exact
};

// Codes keep one width wherever they are held: keys join them padded.
const QList<Use> Uses = {
    // the data layer, the logon and the start-up
    {"config", "cfg_code", 'C'},
    {"config", "cfg_name", 'C'},
    {"config", "cfg_data", 'C', 80, -1, true},
    {"config", "cfg_vandry", 'C', 80, -1, true},
    {"config", "cfg_arch", 'C', 80, -1, true},
    {"config", "vandry", 'C', 80, -1, true},
    {"config", "cfg_cent", 'L'},
    {"config", "cfg_datt", 'C', 1},
    {"config", "cfg_first", 'D', 8},
    {"config", "cfg_style", 'C', 15, -1, true},
    {"config", "cfg_start", 'C', 9, -1, true},
    {"config", "look_ahead", 'N', 3, 0, true},
    {"config", "cfg_hpw", 'N', 6, 2},
    {"config", "cfg_normal", 'N', 6, 2},
    {"config", "cfg_invs", 'N', 0, 0},
    {"config", "cfg_invl", 'N', 0, 0},
    {"config", "cfg_alloc", 'L'},
    {"config", "time_type", 'L'},
    {"config", "user_prt", 'L'},
    {"config", "cmp_logo", 'G'},
    {"logfile", "username", 'C', 10},
    {"logfile", "date_on", 'T'},
    {"logfile", "date_off", 'T'},
    {"vocab", "voc_title", 'C', 50},
    {"vocab", "voc_curr", 'C', 15},
    {"vocab", "voc_def", 'C', 15},
    {"charge", "code", 'C', 1},
    {"charge", "desc", 'C', 14, -1, true},   // "Non-chargeable"
    {"employee", "emp_code", 'C', 10},
    {"employee", "password", 'C', 128, -1, true},
    {"employee", "view_all", 'L'},
    {"employee", "post_them", 'L'},
    {"employee", "emp_admin", 'L'},
    {"employee", "inv_allow", 'L'},
    {"employee", "clt_admn", 'L'},
    {"employee", "emp_lname", 'C', 30},
    {"employee", "emp_sig", 'G'},
    {"reports", "rep_name", 'C', 30},
    {"reports", "rep_file", 'C', 8},
    {"reports", "relations", 'C', 130, -1, true},
    // codes and keys
    {"client", "clt_code", 'C', 5},
    {"project", "clt_code", 'C', 5},
    {"project", "prj_code", 'C', 6},
    {"activity", "act_code", 'C', 4},
    {"activity", "act_ref", 'N', 6, 0},
    {"activity", "act_global", 'L'},
    {"departmt", "dep_code", 'C', 4},
    {"proj_sec", "bud_seq", 'N', 0, 0},
    {"months", "m_end", 'D', 8},
    {"vat_rate", "vat_rate", 'N', 5, 2},
    {"uplifts", "up_rate", 'N', 0, 2},
    {"uplifts", "up_lett", 'C', 1},
    {"stages", "act_code", 'C', 10},
    {"time_pri", "tim_wedate", 'D', 8},
    {"time_sec", "tim_wedate", 'D', 8},
    {"time_sec", "tim_tothrs", 'N', 7, 2},
    {"time_sec", "tim_actref", 'N', 6, 0},
    {"time_sec", "tim_notes", 'M'},
    {"time_sec", "tim_ot", 'C', 1},
    {"expn_pri", "exp_medate", 'D', 8},
    {"expn_sec", "exp_medate", 'D', 8},
    {"expn_sec", "exp_net", 'N', 8, 2},
    {"inv_pri", "invdat", 'D', 8},
    {"inv_pri", "invref", 'N', 6, 0},
    {"inv_sec", "tim_totday", 'N', 5, 0},
    {"imp_det", "clt_code", 'C', 6},
    {"imp_det", "table_name", 'C', 8},
    {"imp_det", "field_desc", 'C', 50},
};

} // namespace

TEST(DictionaryUsage, EveryFieldTheCodeUsesHasTheTypeItExpects) {
    const Dictionary d = Dictionary::fromResource();
    for (const Use& u : Uses) {
        const std::string where = std::string(u.table) + "." + u.field;
        ASSERT_TRUE(d.hasTable(QString::fromLatin1(u.table))) << where;
        const TableDef t = d.tableDef(QString::fromLatin1(u.table));
        const FieldDef* f = t.field(QString::fromLatin1(u.field));
        ASSERT_NE(f, nullptr) << where;
        EXPECT_EQ(f->type, u.type) << where;
        if (u.width > 0 && u.atLeast) {
            EXPECT_GE(f->width, u.width) << where;
        } else if (u.width > 0) {
            EXPECT_EQ(f->width, u.width) << where;
        }
        if (u.decimals >= 0) {
            EXPECT_EQ(f->decimals, u.decimals) << where;
        }
    }
}

TEST(DictionaryUsage, CodesHaveOneWidthInEveryTable) {
    // Keys and relations join padded codes, so a code field is equally wide wherever it is held.
    const QList<std::pair<const char*, int>> codes = {
        {"CLT_CODE", 5}, {"PRJ_CODE", 6}, {"ACT_CODE", 4}, {"EMP_CODE", 10},
        {"DEP_CODE", 4}, {"SUB_ACT", 10}, {"JOB_CODE", 10},
    };
    // Where a table's own definition gives another width, its owner said so.
    const QStringList exceptions = {"IMP_DET.CLT_CODE", "STAGES.ACT_CODE"};
    const Dictionary d = Dictionary::fromResource();
    for (const DictRow& r : d.rows())
        for (const auto& [code, width] : codes)
            if (r.field_name == QLatin1String(code) &&
                !exceptions.contains(r.table_name + QLatin1Char('.') + r.field_name)) {
                EXPECT_EQ(r.field_len, width) << (r.table_name + QLatin1Char('.') + r.field_name).toStdString();
            }
}
