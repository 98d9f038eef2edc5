/*
 * Loads the string table once from the Qt resource into a hash that tr and contains look up, and
 * fills printf-style formats. TableParser walks the text with one index, skipping blanks and
 * comments and reading "key" = "value"; entries, and drops to the next line at anything malformed.
 * format scans the format one character at a time, reads position, flags, width, precision and
 * length letters into a Spec, then turns the matching argument into text and pads it through pad
 * and signed_. Unknown conversions and conversions with no argument are copied through unchanged.
 */
#include "platform/Localizer.h"

#include <QFile>

#include "platform/PlatformLog.h"

namespace {

const QHash<QString, QString> &table() {
  // Built on first use by a static initialiser, which C++ runs once even across threads. A missing
  // resource leaves an empty table, so tr then returns every key as given.
  static const QHash<QString, QString> strings = [] {
    QFile file(QStringLiteral(":/Localizable.strings"));
    if (!file.open(QIODevice::ReadOnly)) {
      qCWarning(lcPlatform) << "string table missing:" << file.errorString();
      return QHash<QString, QString>();
    }
    return Localizer::parseTable(QString::fromUtf8(file.readAll()));
  }();
  return strings;
}

class TableParser {
 public:
  explicit TableParser(const QString &text) : s_(text) {}

  QHash<QString, QString> parse() {
    QHash<QString, QString> out;
    // Each round reads one entry, and skipBlank returning false means the text has ended.
    while (skipBlank()) {
      QString key, value;
      if (readToken(&key) && skipBlank() && at(u'=')) {
        ++i_;
        if (skipBlank() && readToken(&value)) {
          skipBlank();
          // The trailing semicolon is optional, and a later duplicate key overwrites the earlier
          // value through insert.
          if (at(u';')) ++i_;
          out.insert(key, value);
          continue;
        }
      }
      // A broken entry, such as a key with no '=', loses the rest of its line. This also
      // guarantees progress when nothing at all was consumed.
      skipLine();
    }
    return out;
  }

 private:
  bool at(QChar c) const { return i_ < s_.size() && s_[i_] == c; }

  // Skips white space and comments; false at the end of the text.
  bool skipBlank() {
    while (i_ < s_.size()) {
      if (s_[i_].isSpace()) {
        ++i_;
      } else if (s_.mid(i_, 2) == u"//") {
        skipLine();
      } else if (s_.mid(i_, 2) == u"/*") {
        // An unterminated block comment runs to the end of the text.
        const qsizetype end = s_.indexOf(u"*/", i_ + 2);
        i_ = end < 0 ? s_.size() : end + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  void skipLine() {
    const qsizetype end = s_.indexOf(u'\n', i_);
    i_ = end < 0 ? s_.size() : end + 1;
  }

  // Unquoted tokens take letters, digits, '_' and '.', as in app.title. An empty token counts as a
  // failure.
  bool readToken(QString *out) {
    if (at(u'"')) return readQuoted(out);
    const qsizetype start = i_;
    while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_' || s_[i_] == u'.')) ++i_;
    *out = s_.mid(start, i_ - start);
    return i_ > start;
  }

  // Called with i_ on the opening quote. It fails on a raw newline or at the end of the text
  // before the closing quote, so a value cannot span lines.
  bool readQuoted(QString *out) {
    ++i_;
    out->clear();
    while (i_ < s_.size()) {
      const QChar c = s_[i_++];
      if (c == u'"') return true;
      if (c == u'\n') return false;
      if (c != u'\\') {
        *out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      const QChar e = s_[i_++];
      switch (e.unicode()) {
        case 'n':
          *out += u'\n';
          break;
        case 't':
          *out += u'\t';
          break;
        case 'r':
          *out += u'\r';
          break;
        case 'u':
        case 'U': {
          bool ok = false;
          const uint code = s_.mid(i_, 4).toUInt(&ok, 16);
          if (!ok) return false;
          *out += QChar(char16_t(code));
          i_ += 4;
          break;
        }
        default:  // \" \\ \' and anything else stand for themselves
          *out += e;
      }
    }
    return false;
  }

  // A reference to the caller's text, which must outlive the parser; parseTable keeps the text
  // alive for its single parse call.
  const QString &s_;
  qsizetype i_ = 0;
};

// Flags, width and precision of one conversion. A width or precision of -1 means it was not given.
struct Spec {
  bool leftAlign = false;
  bool zeroPad = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = -1;
  int precision = -1;
};

// Text for %@ and %s. An invalid variant gives empty text, a list is joined with comma and space,
// and a bool prints as 1 or 0.
QString argText(const QVariant &v) {
  switch (v.metaType().id()) {
    case QMetaType::UnknownType:
      return {};
    case QMetaType::QStringList:
      return v.toStringList().join(QStringLiteral(", "));
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return v.toString();
  }
}

// Integer for the integer conversions and for a '*' width. A string is trimmed and parsed, falling
// back to truncating a decimal, so "2.7" gives 2. Doubles truncate toward zero, and anything
// unconvertible becomes 0.
qlonglong argInteger(const QVariant &v) {
  bool ok = false;
  if (v.metaType().id() == QMetaType::QString) {
    const QString t = v.toString().trimmed();
    const qlonglong i = t.toLongLong(&ok);
    return ok ? i : qlonglong(t.toDouble());
  }
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
    return qlonglong(v.toDouble());
  const qlonglong i = v.toLongLong(&ok);
  return ok ? i : 0;
}

// Widens body to spec.width: trailing spaces when left-aligned, zeros only for numbers, otherwise
// leading spaces. For example, "ab" at width 5 becomes "   ab", and a body already that wide is
// unchanged.
QString pad(QString body, const Spec &spec, bool numeric) {
  if (spec.width <= body.size()) return body;
  const qsizetype fill = spec.width - body.size();
  if (spec.leftAlign) return body + QString(fill, u' ');
  if (spec.zeroPad && numeric) {
    // Zeros go after the sign: "%03d" of -5 is "-05".
    const qsizetype signLen = (!body.isEmpty() && QStringView(u"+- ").contains(body[0])) ? 1 : 0;
    return body.left(signLen) + QString(fill, u'0') + body.mid(signLen);
  }
  return QString(fill, u' ') + body;
}

// Puts the sign in front of unsigned digits: '-' for a negative value, otherwise '+' with the +
// flag, else a space with the space flag. The + flag wins over the space flag.
QString signed_(const QString &digits, bool negative, const Spec &spec) {
  if (negative) return u'-' + digits;
  if (spec.plus) return u'+' + digits;
  if (spec.space) return u' ' + digits;
  return digits;
}

}  // namespace

QHash<QString, QString> Localizer::parseTable(const QString &text) {
  return TableParser(text).parse();
}

// A key with no entry falls back to itself, so an untranslated key shows up as written.
QString Localizer::tr(const QString &key) {
  const auto &t = table();
  const auto it = t.constFind(key);
  return it == t.constEnd() ? key : it.value();
}

bool Localizer::contains(const QString &key) {
  return table().contains(key);
}

// Sequential conversions take args in order through next. A positional n$ picks args[n-1] without
// moving next, and a '*' width takes one sequential argument before the value's own.
QString Localizer::format(const QString &fmt, const QVariantList &args) {
  QString out;
  out.reserve(fmt.size() + 16);
  qsizetype next = 0;  // next sequential argument
  const qsizetype n = fmt.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = fmt[i];
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    const qsizetype start = i++;
    // %% prints one percent sign and uses no argument.
    if (i < n && fmt[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // Optional position "n$".
    qsizetype argIndex = -1;
    {
      qsizetype j = i;
      int pos = 0;
      while (j < n && fmt[j].isDigit()) pos = pos * 10 + fmt[j++].digitValue();
      // Digits count as a position only when followed by '$' and at least 1. Otherwise they are
      // read again below as width, as in %05d.
      if (j > i && j < n && fmt[j] == u'$' && pos > 0) {
        argIndex = pos - 1;
        i = j + 1;
      }
    }
    Spec spec;
    // Flags may come in any order and may repeat. A leading '0' is taken here as a flag, so the
    // digits after it form the width.
    for (; i < n; ++i) {
      const char16_t f = fmt[i].unicode();
      if (f == u'-')
        spec.leftAlign = true;
      else if (f == u'0')
        spec.zeroPad = true;
      else if (f == u'+')
        spec.plus = true;
      else if (f == u' ')
        spec.space = true;
      else if (f == u'#')
        spec.alternate = true;
      else
        break;
    }
    if (i < n && fmt[i] == u'*') {
      spec.width = int(argInteger(args.value(next++)));
      // A negative '*' width means left alignment: -6 gives width 6, aligned left.
      if (spec.width < 0) {
        spec.leftAlign = true;
        spec.width = -spec.width;
      }
      ++i;
    } else {
      // qMax turns the unset -1 into 0 before the first digit, so "12" gives 1 and then 12.
      while (i < n && fmt[i].isDigit())
        spec.width = qMax(0, spec.width) * 10 + fmt[i++].digitValue();
    }
    if (i < n && fmt[i] == u'.') {
      ++i;
      // A bare '.' means precision 0.
      spec.precision = 0;
      while (i < n && fmt[i].isDigit())
        spec.precision = spec.precision * 10 + fmt[i++].digitValue();
    }
    while (i < n && QStringView(u"hlqLzjt").contains(fmt[i])) ++i;
    // A format ending inside a conversion, such as "%5", is copied through as written.
    if (i >= n) {
      out += fmt.mid(start);
      break;
    }
    const char16_t conv = fmt[i++].unicode();
    if (!QStringView(u"@sdiuxXofFeEgGc").contains(QChar(conv))) {
      out += fmt.mid(start, i - start);  // not a conversion this formatter knows
      continue;
    }
    // args.value returns an invalid QVariant for an index past the end, which the next check reads
    // as a missing argument.
    const QVariant arg = args.value(argIndex >= 0 ? argIndex : next++);
    if (!arg.isValid()) {
      // No argument for it: most likely a plain percent sign ("50% off"), so keep the text.
      out += fmt.mid(start, i - start);
      continue;
    }
    switch (conv) {
      case u'@':
      case u's': {
        QString text = argText(arg);
        if (spec.precision >= 0) text.truncate(spec.precision);
        out += pad(text, spec, false);
        break;
      }
      case u'd':
      case u'i': {
        const qlonglong v = argInteger(arg);
        // The magnitude is taken in unsigned arithmetic, so negating the smallest qlonglong does
        // not overflow.
        QString digits = QString::number(v < 0 ? -(qulonglong)v : (qulonglong)v);
        if (spec.precision >= 0 && digits.size() < spec.precision)
          digits.prepend(QString(spec.precision - digits.size(), u'0'));
        // Zero padding applies only when there is no precision. For example, %05d of -42 gives "-"
        // + "00" + "42" = "-0042".
        out += pad(signed_(digits, v < 0, spec), spec, spec.precision < 0);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        // A negative value wraps to its 64-bit two's complement, so %x of -1 gives sixteen f
        // digits.
        const qulonglong v = qulonglong(argInteger(arg));
        const int base = conv == u'u' ? 10 : conv == u'o' ? 8 : 16;
        QString digits = QString::number(v, base);
        if (conv == u'X') digits = digits.toUpper();
        if (spec.precision >= 0 && digits.size() < spec.precision)
          digits.prepend(QString(spec.precision - digits.size(), u'0'));
        out += pad(digits, spec, spec.precision < 0);
        break;
      }
      case u'c': {
        // A string argument gives its first UTF-16 unit; any other argument is taken as the code.
        // Zero or a value above 0xFFFF prints only padding.
        const qlonglong v = arg.metaType().id() == QMetaType::QString
                                ? (arg.toString().isEmpty() ? 0 : arg.toString()[0].unicode())
                                : argInteger(arg);
        out += pad(v > 0 && v <= 0xFFFF ? QString(QChar(char16_t(v))) : QString(), spec, false);
        break;
      }
      default: {
        // Covers f F e E g G. A string is trimmed and parsed, and unparsable text gives 0.
        const double v = arg.metaType().id() == QMetaType::QString
                             ? arg.toString().trimmed().toDouble()
                             : arg.toDouble();
        // F is formatted as f.
        const char f = char(conv == u'F' ? 'f' : conv);
        const int precision = spec.precision < 0 ? 6 : spec.precision;
        QString body = QString::number(std::abs(v), f, precision);
        // With # and precision 0 the decimal point is kept, so %#.0f of 3 gives "3.".
        if (spec.alternate && precision == 0 && !body.contains(u'.')) body += u'.';
        // v != 0 drops the sign of negative zero, so -0.0 prints as 0.000000.
        out += pad(signed_(body, std::signbit(v) && v != 0, spec), spec, true);
      }
    }
  }
  return out;
}
