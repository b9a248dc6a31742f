/*
 * Drives one SANE scanner. ScanDevice::open gets a handle, options reads what the device offers
 * into DeviceOptions, apply turns ScanSettings into single option writes through setOption, and
 * scan runs the start and read loop that writes each page as a BMP. Every option access looks the
 * option up by its SANE name through optionIndex on the open handle. During scan, PageAssembler
 * gathers the byte stream of one frame into whole rows and builds a QImage, reducing 16-bit
 * samples to 8 bits. apply must run before scan for the settings to be in force, and scan reads
 * the source and resolution in force again itself.
 */
#include "ScanDevice.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Converts the untyped handle stored in m_handle back to a SANE_Handle for each library call.
SANE_Handle handleOf(void* h)
{
    return static_cast<SANE_Handle>(h);
}

// Text for a SANE status from sane_strstatus, used in the error messages of this file.
QString statusText(SANE_Status status)
{
    return QString::fromUtf8(sane_strstatus(status));
}

// Paper sizes in millimetres, offered when they fit the scan area.
struct PaperSize
{
    const char* name;
    double width;
    double height;
};
// options checks these in this order, so pageSizes lists the sizes that fit in table order,
// followed by Maximum.
constexpr PaperSize kPaperSizes[] = {
    {"A4", 210.0, 297.0}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
    {"A5", 148.0, 210.0}, {"A6", 105.0, 148.0},
};
// Offered last in pageSizes; apply matches it to no paper, so it keeps the whole scan area.
const QString kMaximum = u"Maximum"_s;

// SANE_TYPE_FIXED words are 16.16 fixed-point and are unfixed to a double; any other type is read
// as a plain integer.
double fixedOrInt(SANE_Value_Type type, SANE_Word w)
{
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// Inverse of fixedOrInt; integer options are rounded to the nearest value, so 299.6 becomes 300.
SANE_Word toWord(SANE_Value_Type type, double v)
{
    return type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
}

// Bounds of a range-constrained option in the option's own units; valid stays false, and min and
// max stay 0, for a null descriptor or any other constraint.
struct Range
{
    double min = 0;
    double max = 0;
    bool valid = false;
};

Range rangeOf(const SANE_Option_Descriptor* d)
{
    Range r;
    if (d && d->constraint_type == SANE_CONSTRAINT_RANGE) {
        r.min = fixedOrInt(d->type, d->constraint.range->min);
        r.max = fixedOrInt(d->type, d->constraint.range->max);
        r.valid = true;
    }
    return r;
}

// Turns the rows of one frame into 8-bit rows (grey or RGB) or 1-bit rows, as QImage keeps them.
class PageAssembler
{
public:
    // Chooses the QImage format from depth and frame type: 1-bit grey becomes Format_Mono, and 8-
    // or 16-bit grey or RGB becomes Grayscale8 or RGB888. 1-bit RGB and other depths stay
    // Format_Invalid, which supported() rejects. When the device announces a line count the image
    // is allocated up front; otherwise rows are collected in m_unknownLength.
    explicit PageAssembler(const SANE_Parameters& p) : m_p(p)
    {
        m_channels = p.format == SANE_FRAME_RGB ? 3 : 1;
        if (p.depth == 1)
            m_format = m_channels == 1 ? QImage::Format_Mono : QImage::Format_Invalid;
        else if (p.depth == 8 || p.depth == 16)
            m_format = m_channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
        m_line.reserve(size_t(std::max(p.bytes_per_line, 0)));
        if (m_format != QImage::Format_Invalid && p.lines > 0) {
            m_image = QImage(p.pixels_per_line, p.lines, m_format);
            // In SANE 1-bit data a 1 is black, so colour index 0 is white and index 1 is black.
            if (m_format == QImage::Format_Mono)
                m_image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        }
    }

    // True until any byte has arrived; scan uses it to treat NO_DOCS at the first read as an empty
    // feeder.
    bool empty() const { return m_rows == 0 && m_line.empty(); }
    // A positive bytes_per_line is required because add cuts the input into lines of exactly that
    // length.
    bool supported() const { return m_format != QImage::Format_Invalid && m_p.bytes_per_line > 0; }

    // A read may end anywhere inside a line, so bytes are gathered in m_line and each completed
    // line goes to addLine. With 100 bytes per line, a 250-byte read makes two rows and leaves 50
    // bytes waiting for the next read.
    void add(const unsigned char* data, int length)
    {
        while (length > 0) {
            const int take = std::min(length, m_p.bytes_per_line - int(m_line.size()));
            m_line.insert(m_line.end(), data, data + take);
            data += take;
            length -= take;
            if (int(m_line.size()) == m_p.bytes_per_line) {
                addLine();
                m_line.clear();
            }
        }
    }

    // With an announced count, a page cut short is cropped to the rows received. Without one, the
    // rows are copied one by one into a new image, because QImage rows are padded while
    // m_unknownLength is packed. Returns a null image when no row arrived.
    QImage finish()
    {
        if (m_p.lines > 0) {
            if (m_rows < m_image.height())
                m_image = m_image.copy(0, 0, m_image.width(), m_rows);
            return std::move(m_image);
        }
        if (m_rows == 0)
            return {};
        const int rowBytes = this->rowBytes();
        QImage image(m_p.pixels_per_line, m_rows, m_format);
        if (m_format == QImage::Format_Mono)
            image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < m_rows; ++y)
            std::memcpy(image.scanLine(y), m_unknownLength.constData() + qsizetype(y) * rowBytes,
                        size_t(rowBytes));
        return image;
    }

private:
    // Bytes in one packed output row: 1700 mono pixels take (1700+7)/8 = 213 bytes, and 1700 RGB
    // pixels take 5100.
    int rowBytes() const
    {
        return m_format == QImage::Format_Mono ? (m_p.pixels_per_line + 7) / 8
                                               : m_p.pixels_per_line * m_channels;
    }

    // Writes one device line into the next output row, either directly into m_image when the size
    // is known or appended to m_unknownLength.
    void addLine()
    {
        uchar* row;
        if (m_p.lines > 0) {
            if (m_rows >= m_image.height())
                return; // a device that sends more lines than it announced: the extra is dropped
            row = m_image.scanLine(m_rows);
        } else {
            const qsizetype at = m_unknownLength.size();
            m_unknownLength.resize(at + rowBytes());
            row = reinterpret_cast<uchar*>(m_unknownLength.data()) + at;
        }
        const int samples = m_p.pixels_per_line * m_channels;
        // 16-bit samples are read in host byte order, as SANE sends them, and only the high byte
        // is kept, so 0xABCD becomes 0xAB.
        if (m_p.depth == 16) {
            const auto* src = reinterpret_cast<const quint16*>(m_line.data());
            for (int i = 0; i < samples; ++i)
                row[i] = uchar(src[i] >> 8);
        } else {
            // For 1- and 8-bit data the device line already has the output layout; only rowBytes
            // bytes are copied, so any bytes past the pixels are left out.
            std::memcpy(row, m_line.data(), size_t(rowBytes()));
        }
        ++m_rows;
    }

    SANE_Parameters m_p;
    int m_channels = 1;
    QImage::Format m_format = QImage::Format_Invalid;
    // Bytes of the line still being received; it never grows past bytes_per_line.
    std::vector<unsigned char> m_line;
    QImage m_image;
    // Packed rows, rowBytes each, used when lines is not positive.
    QByteArray m_unknownLength;
    int m_rows = 0;
};

} // namespace

ScanDevice::~ScanDevice()
{
    if (m_handle)
        sane_close(handleOf(m_handle));
}

// The SaneLibrary member is checked before sane_open. On either failure the reason goes to error,
// if one is given, and null is returned, so a returned device always holds a handle.
std::unique_ptr<ScanDevice> ScanDevice::open(const QString& name, QString* error)
{
    std::unique_ptr<ScanDevice> device(new ScanDevice);
    if (!device->m_sane.isOpen()) {
        if (error)
            *error = device->m_sane.error();
        return nullptr;
    }
    SANE_Handle handle = nullptr;
    const QByteArray utf8 = name.toUtf8();
    const SANE_Status status = sane_open(utf8.constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = name + u": "_s + statusText(status);
        return nullptr;
    }
    device->m_handle = handle;
    device->m_name = name;
    return device;
}

// Under the SANE standard option 0 holds the option count, so the search reads it first and walks
// the descriptors from 1. The first option matching the name wins, but if that option is inactive
// the result is -1, so callers treat it like a missing option.
int ScanDevice::optionIndex(const QString& name) const
{
    SANE_Int count = 0;
    if (sane_control_option(handleOf(m_handle), 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
        SANE_STATUS_GOOD)
        return -1;
    const QByteArray wanted = name.toUtf8();
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), i);
        if (d && d->name && wanted == d->name)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
    }
    return -1;
}

// Reads into a zeroed buffer one byte longer than the option size, so the text stays terminated
// even if the device fills the whole size. A wrong type, a missing descriptor or a failed read
// gives an empty string.
QString ScanDevice::stringValue(int index) const
{
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), index);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    std::vector<char> buffer(size_t(d->size) + 1, '\0');
    if (sane_control_option(handleOf(m_handle), index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return {};
    return QString::fromUtf8(buffer.data());
}

// For an array option the buffer holds all its words, and only the first is returned. Non-numeric
// options and failed reads give 0.
double ScanDevice::numberValue(int index) const
{
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), index);
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < int(sizeof(SANE_Word)))
        return 0;
    std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word));
    if (sane_control_option(handleOf(m_handle), index, SANE_ACTION_GET_VALUE, words.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return 0;
    return fixedOrInt(d->type, words[0]);
}

// Builds DeviceOptions from the descriptors and current values; missing or inactive options leave
// their fields empty or 0.
DeviceOptions ScanDevice::options() const
{
    DeviceOptions o;
    // Only string-list constraints give choices; an index of -1 from optionIndex gives an empty
    // list.
    auto stringList = [this](int index) {
        QStringList list;
        const SANE_Option_Descriptor* d =
            index > 0 ? sane_get_option_descriptor(handleOf(m_handle), index) : nullptr;
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
                list.append(QString::fromUtf8(*s));
        return list;
    };
    const int source = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_SOURCE));
    o.sources = stringList(source);
    if (source > 0)
        o.source = stringValue(source);
    const int mode = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_MODE));
    o.modes = stringList(mode);
    if (mode > 0)
        o.mode = stringValue(mode);

    static const QRegularExpression lineart(u"line ?art|binary|black|halftone"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    // The bit-depth option is examined only when no mode is named like lineart. In that case a
    // depth word list containing 1 marks lineart as a 1-bit grey scan. Element 0 of a word list is
    // the count of the values that follow it.
    if (!o.modes.isEmpty() && o.modes.indexOf(lineart) < 0) {
        const int depth = optionIndex(QString::fromLatin1(SANE_NAME_BIT_DEPTH));
        const SANE_Option_Descriptor* d =
            depth > 0 ? sane_get_option_descriptor(handleOf(m_handle), depth) : nullptr;
        if (d && d->constraint_type == SANE_CONSTRAINT_WORD_LIST)
            for (int i = 1; i <= d->constraint.word_list[0]; ++i)
                if (d->constraint.word_list[i] == 1)
                    o.lineartByDepth = true;
    }

    const int res = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_RESOLUTION));
    if (res > 0) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), res);
        o.resolution = int(std::lround(numberValue(res)));
        // A word list gives its values exactly. A range gives the common steps that lie inside it,
        // so 50–600 gives 75, 100, 150, 200, 300, 400 and 600.
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            for (int i = 1; i <= d->constraint.word_list[0]; ++i)
                o.resolutions.append(int(std::lround(fixedOrInt(d->type, d->constraint.word_list[i]))));
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const Range r = rangeOf(d);
            for (int dpi : {75, 100, 150, 200, 300, 400, 600, 1200})
                if (dpi >= r.min && dpi <= r.max)
                    o.resolutions.append(dpi);
        }
        if (!o.resolutions.isEmpty()) {
            o.minResolution = *std::min_element(o.resolutions.begin(), o.resolutions.end());
            o.maxResolution = *std::max_element(o.resolutions.begin(), o.resolutions.end());
        }
        // For a range, the real bounds, rounded inward, replace those of the steps: 50.5–1200.7
        // gives 51 and 1200.
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const Range r = rangeOf(d);
            o.minResolution = int(std::ceil(r.min));
            o.maxResolution = int(std::floor(r.max));
        }
    }

    const int brx = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_BR_X));
    const int bry = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_BR_Y));
    if (brx > 0 && bry > 0) {
        const SANE_Option_Descriptor* dx = sane_get_option_descriptor(handleOf(m_handle), brx);
        const SANE_Option_Descriptor* dy = sane_get_option_descriptor(handleOf(m_handle), bry);
        const Range rx = rangeOf(dx);
        const Range ry = rangeOf(dy);
        // Paper sizes are offered only when both bottom-right coordinates are ranges in
        // millimetres. Each size must fit the area's width and height with 0.5 mm to spare; on a
        // 215.9 × 297 mm area A4, Letter, A5 and A6 fit and Legal does not.
        if (rx.valid && ry.valid && dx->unit == SANE_UNIT_MM && dy->unit == SANE_UNIT_MM) {
            for (const PaperSize& p : kPaperSizes)
                if (p.width <= rx.max - rx.min + 0.5 && p.height <= ry.max - ry.min + 0.5)
                    o.pageSizes.append(QString::fromLatin1(p.name));
            o.pageSizes.append(kMaximum);
        }
    }
    return o;
}

// Any kind other than feeder or flatbed (case ignored) matches nothing. The first source whose
// isFeeder result agrees wins: with Flatbed and ADF Duplex, feeder gives ADF Duplex and flatbed
// gives Flatbed.
QString ScanDevice::matchSource(const QStringList& sources, const QString& kind)
{
    const bool feeder = kind.compare(u"feeder"_s, Qt::CaseInsensitive) == 0;
    if (!feeder && kind.compare(u"flatbed"_s, Qt::CaseInsensitive) != 0)
        return {};
    for (const QString& s : sources)
        if (isFeeder(s) == feeder)
            return s;
    return {};
}

// A source counts as a feeder when its name contains feeder, adf, automatic or duplex in any case;
// every other name counts as a flatbed.
bool ScanDevice::isFeeder(const QString& source)
{
    static const QRegularExpression feeder(u"feeder|adf|automatic|duplex"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return source.contains(feeder);
}

// Converts the text to the option's type and writes it. It fails with a message for missing or
// inactive options, read-only options, numbers that cannot be parsed and types with no case here;
// in the last two, status stays SANE_STATUS_INVAL.
bool ScanDevice::setOption(const QString& name, const QString& value, QString* error)
{
    const int index = optionIndex(name);
    if (index < 0) {
        if (error)
            *error = name + u": no such option on this device"_s;
        return false;
    }
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), index);
    if (!SANE_OPTION_IS_SETTABLE(d->cap)) {
        if (error)
            *error = name + u": the option cannot be set"_s;
        return false;
    }
    SANE_Status status = SANE_STATUS_INVAL;
    SANE_Int info = 0;
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        const QString v = value.trimmed().toLower();
        // Only yes, true and 1 set the option; any other text clears it.
        SANE_Bool b = (v == u"yes"_s || v == u"true"_s || v == u"1"_s) ? SANE_TRUE : SANE_FALSE;
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, &b, &info);
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok)
            break;
        // Every element of an array option gets the same value, and the buffer holds at least one
        // word even when the descriptor's size is smaller.
        std::vector<SANE_Word> words(std::max<size_t>(1, size_t(d->size) / sizeof(SANE_Word)),
                                     toWord(d->type, v));
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, words.data(), &info);
        break;
    }
    case SANE_TYPE_STRING: {
        // The buffer has the option's size, and the text is cut to size minus one bytes so a
        // terminating zero always remains.
        std::vector<char> buffer(size_t(std::max(d->size, 1)), '\0');
        const QByteArray utf8 = value.toUtf8();
        std::memcpy(buffer.data(), utf8.constData(), std::min(buffer.size() - 1, size_t(utf8.size())));
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
        break;
    }
    case SANE_TYPE_BUTTON:
        // A button takes no value; setting it triggers the button's action.
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, nullptr, &info);
        break;
    default:
        break;
    }
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = name + u" = "_s + value + u": "_s + statusText(status);
        return false;
    }
    return true;
}

// Sets the source, the mode and bit depth, the resolution, the scan area and then the extra
// options, stopping at the first one the device refuses; options already set stay set. The extras
// come last, so they override an earlier value of the same option. The option lists are read once,
// before any change.
bool ScanDevice::apply(const ScanSettings& settings, QString* error)
{
    const DeviceOptions o = options();
    if (!settings.source.isEmpty()) {
        // The caller may name the source by kind ("feeder") as well as by the device's own word.
        QString source = settings.source;
        // A source that exactly matches a device name is used as given; otherwise the text is read
        // as a kind through matchSource.
        if (!o.sources.contains(source)) {
            source = matchSource(o.sources, source);
            if (source.isEmpty()) {
                if (error)
                    *error = settings.source + u": the device has no such source ("_s +
                             o.sources.join(u", "_s) + u')';
                return false;
            }
        }
        if (!setOption(QString::fromLatin1(SANE_NAME_SCAN_SOURCE), source, error))
            return false;
    }

    // Modes are found by pattern in the device's list, and the first match wins.
    if (settings.colour != ScanColour::Default && !o.modes.isEmpty()) {
        static const QRegularExpression colour(u"colou?r|rgb"_s, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression gray(u"gr[ae]y|mono"_s, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression lineart(u"line ?art|binary|black|halftone"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        int depth = 0;
        qsizetype at = -1;
        switch (settings.colour) {
        case ScanColour::Color:
            at = o.modes.indexOf(colour);
            depth = 8;
            break;
        case ScanColour::Gray:
            at = o.modes.indexOf(gray);
            depth = 8;
            break;
        case ScanColour::Lineart:
            at = o.modes.indexOf(lineart);
            // When there is no lineart mode, a device whose bit depths include 1 gets its grey
            // mode at depth 1.
            if (at < 0 && o.lineartByDepth) {
                at = o.modes.indexOf(gray);
                depth = 1;
            }
            break;
        case ScanColour::Default:
            break;
        }
        if (at < 0) {
            if (error)
                *error = u"The device has no such mode ("_s + o.modes.join(u", "_s) + u')';
            return false;
        }
        if (!setOption(QString::fromLatin1(SANE_NAME_SCAN_MODE), o.modes[at], error))
            return false;
        // The bit depth is set on a best-effort basis: a missing option is skipped, and a refused
        // value is ignored without an error.
        if (depth != 0 && optionIndex(QString::fromLatin1(SANE_NAME_BIT_DEPTH)) > 0)
            setOption(QString::fromLatin1(SANE_NAME_BIT_DEPTH), QString::number(depth), nullptr);
    }

    if (settings.resolution > 0) {
        const int res = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_RESOLUTION));
        if (res < 0) {
            if (error)
                *error = u"The device has no resolution setting"_s;
            return false;
        }
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), res);
        double dpi = settings.resolution;
        // A range clamps the request, so 2400 on 50–1200 becomes 1200. A word list picks the
        // nearest offered value and the first one on a tie: among 150, 300 and 600, both 400 and
        // 450 give 300.
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const Range r = rangeOf(d);
            dpi = std::clamp(dpi, r.min, r.max);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && !o.resolutions.isEmpty()) {
            dpi = *std::min_element(o.resolutions.begin(), o.resolutions.end(), [&](int a, int b) {
                return std::abs(a - settings.resolution) < std::abs(b - settings.resolution);
            });
        }
        if (!setOption(QString::fromLatin1(SANE_NAME_SCAN_RESOLUTION), QString::number(dpi), error))
            return false;
    }

    if (!settings.pageSize.isEmpty()) {
        // Only names that options offered are accepted, which means the area is known to be in
        // millimetres.
        if (!o.pageSizes.contains(settings.pageSize)) {
            if (error)
                *error = settings.pageSize + u": the page size does not fit this device's scan area"_s;
            return false;
        }
        const auto descriptor = [this](const char* name) {
            const int i = optionIndex(QString::fromLatin1(name));
            return i > 0 ? sane_get_option_descriptor(handleOf(m_handle), i) : nullptr;
        };
        const Range rx = rangeOf(descriptor(SANE_NAME_SCAN_BR_X));
        const Range ry = rangeOf(descriptor(SANE_NAME_SCAN_BR_Y));
        // The whole area is the default, and Maximum keeps it; a named paper narrows it to the
        // paper's size where that is smaller.
        double w = rx.max - rx.min;
        double h = ry.max - ry.min;
        for (const PaperSize& p : kPaperSizes)
            if (settings.pageSize == QLatin1String(p.name)) {
                w = std::min(w, p.width);
                h = std::min(h, p.height);
            }
        const Range tx = rangeOf(descriptor(SANE_NAME_SCAN_TL_X));
        const Range ty = rangeOf(descriptor(SANE_NAME_SCAN_TL_Y));
        // The top-left corner goes to its minimum, and failures there are ignored.
        if (tx.valid)
            setOption(QString::fromLatin1(SANE_NAME_SCAN_TL_X), QString::number(tx.min), nullptr);
        if (ty.valid)
            setOption(QString::fromLatin1(SANE_NAME_SCAN_TL_Y), QString::number(ty.min), nullptr);
        // The bottom-right corner is the minimum plus the size, kept inside the range: on a
        // 0–215.9 × 0–297 mm area, A5 gives 148 and 210.
        if (!setOption(QString::fromLatin1(SANE_NAME_SCAN_BR_X),
                       QString::number(std::min(rx.max, rx.min + w)), error) ||
            !setOption(QString::fromLatin1(SANE_NAME_SCAN_BR_Y),
                       QString::number(std::min(ry.max, ry.min + h)), error))
            return false;
    }

    for (const auto& [name, value] : settings.extra)
        if (!setOption(name, value, error))
            return false;

    // Reads back the resolution in force after every option is set, which may differ from the
    // request.
    const int res = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_RESOLUTION));
    m_resolution = res > 0 ? int(std::lround(numberValue(res))) : 0;
    return true;
}

// Each pass of the outer loop is one page: sane_start, then sane_get_parameters, then sane_read
// until EOF, and finally the page is assembled and saved. A flatbed source stops after one page. A
// feeder repeats until maxPages is reached, the feeder is empty, cancel is set or an error occurs.
// The 256 KiB read buffer is reused for every read.
ScanOutcome ScanDevice::scan(const QString& folder, const FileName& fileName, const PageDone& pageDone,
                             const std::atomic_bool& cancel, int maxPages)
{
    ScanOutcome outcome;
    const DeviceOptions o = options();
    // The source and resolution are the ones in force on the device now, read fresh rather than
    // taken from apply.
    const bool feeder = isFeeder(o.source);
    const int resolution = o.resolution;
    QDir().mkpath(folder);
    SANE_Handle h = handleOf(m_handle);
    std::vector<unsigned char> buffer(256 * 1024);

    // Every early exit cancels the device first, which ends the SANE scan, and reports the pages
    // already written with the given status.
    auto fail = [&](ScanOutcome::Status status, const QString& message) {
        sane_cancel(h);
        outcome.status = status;
        outcome.message = message;
        return outcome;
    };

    for (;;) {
        if (maxPages > 0 && outcome.pages >= maxPages)
            break;
        if (cancel.load())
            return fail(ScanOutcome::Cancelled, {});
        // Devices tell an empty feeder when a page is started or at its first read.
        auto feederEmpty = [&](SANE_Status status) {
            // After at least one page, an empty feeder is a normal end (FeederEmpty, which ok()
            // accepts); before any page it is NoDocuments.
            if (outcome.pages > 0) {
                sane_cancel(h);
                outcome.status = ScanOutcome::FeederEmpty;
                return outcome;
            }
            return fail(ScanOutcome::NoDocuments, statusText(status));
        };
        SANE_Status status = sane_start(h);
        if (status == SANE_STATUS_NO_DOCS)
            return feederEmpty(status);
        if (status == SANE_STATUS_CANCELLED)
            return fail(ScanOutcome::Cancelled, {});
        if (status != SANE_STATUS_GOOD)
            return fail(ScanOutcome::Failed, statusText(status));

        SANE_Parameters p{};
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD)
            return fail(ScanOutcome::Failed, statusText(status));
        // Only single-frame grey or RGB scans are handled; a frame that is not the last one means
        // the colours arrive in separate passes.
        if (!p.last_frame || (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB))
            return fail(ScanOutcome::Failed,
                        u"The device sends colour in separate passes, which is not supported"_s);
        // A new assembler is built for each page from that page's own parameters.
        PageAssembler page(p);
        if (!page.supported())
            return fail(ScanOutcome::Failed,
                        u"The device sends %1-bit samples, which are not supported"_s.arg(p.depth));

        for (;;) {
            if (cancel.load())
                return fail(ScanOutcome::Cancelled, {});
            SANE_Int length = 0;
            status = sane_read(h, buffer.data(), SANE_Int(buffer.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status == SANE_STATUS_CANCELLED)
                return fail(ScanOutcome::Cancelled, {});
            // NO_DOCS counts as an empty feeder only before any data for this page has arrived;
            // after that it fails the batch.
            if (status == SANE_STATUS_NO_DOCS && page.empty())
                return feederEmpty(status);
            if (status != SANE_STATUS_GOOD)
                return fail(ScanOutcome::Failed, statusText(status));
            page.add(buffer.data(), length);
        }

        QImage image = page.finish();
        if (image.isNull())
            return fail(ScanOutcome::Failed, u"The device sent an empty page"_s);
        if (resolution > 0) {
            // The resolution in dpi becomes dots per metre for the BMP header: 300 dpi gives 300 /
            // 0.0254 ≈ 11811.
            const int dpm = int(std::lround(resolution / 0.0254));
            image.setDotsPerMeterX(dpm);
            image.setDotsPerMeterY(dpm);
        }
        const QString path = QDir(folder).filePath(fileName(outcome.pages));
        // The page is saved under a .part name and then renamed, so pageDone and the folder only
        // ever see complete pages; any leftover .part file, and any old file with the same name,
        // is removed first.
        const QString partial = path + u".part"_s;
        QFile::remove(partial);
        if (!image.save(partial, "BMP")) {
            QFile::remove(partial);
            return fail(ScanOutcome::Failed, u"Cannot write "_s + path);
        }
        QFile::remove(path);
        if (!QFile::rename(partial, path)) {
            QFile::remove(partial);
            return fail(ScanOutcome::Failed, u"Cannot write "_s + path);
        }
        ++outcome.pages;
        if (pageDone)
            pageDone(path);
        // Only a feeder loops for further pages.
        if (!feeder)
            break;
    }
    // After the last page the scan is cancelled, which ends the SANE scan sequence and returns the
    // device to idle.
    sane_cancel(h);
    return outcome;
}
