#include "platform/convert/codepage.h"

#include <array>

namespace qv::convert {

namespace {

#include "platform/convert/cptables.inc"

// The Lotus character set LICS: 0x80..0xFF. Where LICS places a character that Unicode
// has (the accented letters follow Latin-1 from 0xC0 on), the table gives it; the
// compose-sequence and graphic positions without a Unicode counterpart read as '?'.
constexpr char16_t Q = u'?';
const char16_t kLicsHigh[128] = {
    // 0x80: grave, acute, circumflex, diaeresis, tilde (combining forms shown spaced)
    0x0060, 0x00B4, 0x005E, 0x00A8, 0x007E, Q, Q, Q,
    Q, Q, Q, Q, Q, Q, Q, Q,
    // 0x90
    0x0060, 0x00B4, 0x005E, 0x00A8, 0x007E, 0x0131, Q, Q,
    Q, Q, Q, Q, Q, Q, Q, Q,
    // 0xA0
    0x0192, 0x00A1, 0x00A2, 0x00A3, 0x201C, 0x00A5, 0x20A7, 0x00A7,
    0x00A4, 0x00A9, 0x00AA, 0x00AB, 0x0394, 0x03C0, 0x2265, 0x00F7,
    // 0xB0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x201D, 0x00B5, 0x00B6, 0x00B7,
    0x2122, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x2264, 0x00BF,
    // 0xC0..0xFF as Latin-1, with the OE ligatures and y-diaeresis where LICS keeps them
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x0152,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0178, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x0153,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FF, 0x00FE, 0x00DF,
};

struct Page {
    std::array<char16_t, 128> high{};
    std::array<unsigned char, 0x10000> back{};   // 0 = not held (0 itself is ASCII)
};

Page makePage(CodePage cp) {
    Page p;
    for (int i = 0; i < 128; ++i) {
        char16_t c = 0;
        switch (cp) {
        case CodePage::Windows1252: c = i < 32 ? kCp1252C1[i] : char16_t(0x80 + i); break;
        case CodePage::Cp437: c = kCp437High[i]; break;
        case CodePage::Cp850: c = kCp850High[i]; break;
        case CodePage::Lics: c = kLicsHigh[i]; break;
        }
        p.high[size_t(i)] = c;
    }
    // First position wins, so a character held twice encodes to its earlier byte.
    for (int i = 127; i >= 0; --i) {
        const char16_t c = p.high[size_t(i)];
        if (c >= 0x80 && !(cp == CodePage::Lics && c == Q)) p.back[c] = static_cast<unsigned char>(0x80 + i);
    }
    return p;
}

const Page& page(CodePage cp) {
    static const Page pages[4] = {makePage(CodePage::Windows1252), makePage(CodePage::Cp437),
                                  makePage(CodePage::Cp850), makePage(CodePage::Lics)};
    return pages[int(cp)];
}

} // namespace

QString decode(const char* data, qsizetype size, CodePage cp) {
    QString out(size, Qt::Uninitialized);
    QChar* o = out.data();
    const Page* p = nullptr;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            o[i] = QChar(b);
        } else {
            if (!p) p = &page(cp);
            o[i] = QChar(p->high[b - 0x80]);
        }
    }
    return out;
}

int encodeAppend(QByteArray& out, QStringView s, CodePage cp) {
    int bad = 0;
    const Page* p = nullptr;
    const qsizetype start = out.size();
    out.resize(start + s.size());
    char* o = out.data() + start;
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            o[n++] = char(c);
            continue;
        }
        if (!p) p = &page(cp);
        const unsigned char b = p->back[c];
        if (b) {
            o[n++] = char(b);
        } else {
            // a surrogate pair is one character
            if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
            o[n++] = '?';
            ++bad;
        }
    }
    out.resize(start + n);
    return bad;
}

QByteArray encode(const QString& s, CodePage cp, int* unmappable) {
    QByteArray out;
    const int bad = encodeAppend(out, s, cp);
    if (unmappable) *unmappable += bad;
    return out;
}

} // namespace qv::convert
