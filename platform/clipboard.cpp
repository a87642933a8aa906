/*
 * Turns format ids into MIME types and moves blocks of bytes between the program and the desktop
 * clipboard. Private ids are positions in a process-wide list of names, so a format must be
 * registered before its blocks can be written or read. Text takes its own path through the
 * Windows-1252 conversions, while private data passes byte for byte.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

#include "platform/text.h"

namespace krv {

namespace {

constexpr uint16_t FirstPrivateFormat = 0xC000;
const QString TextMime = QStringLiteral("text/plain");

std::vector<std::string>& FormatNames() {
    static std::vector<std::string> names;
    return names;
}

QString MimeOf(uint16_t format) {
    if (format == CF_TEXT) return TextMime;
    // Id 0xC002 gives index 2, the third name registered. An id below 0xC000 wraps to a huge index
    // here, so the range check must come before the lookup.
    const size_t i = size_t(format) - FirstPrivateFormat;
    if (format < FirstPrivateFormat || i >= FormatNames().size()) return {};
    return QString::fromLatin1(FormatNames()[i].c_str());
}

} // namespace

uint16_t RegisterClipboardFormat(const std::string& name) {
    if (name.empty()) return 0;
    auto& names = FormatNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return uint16_t(FirstPrivateFormat + i);
    names.push_back(name);
    return uint16_t(FirstPrivateFormat + names.size() - 1);
}

bool SetClipboardBlocks(const std::vector<TClipboardData>& blocks) {
    auto data = std::make_unique<QMimeData>();
    for (const TClipboardData& b : blocks) {
        const QString mime = MimeOf(b.format);
        // Leaving here frees the half-built data and keeps the clipboard as it was.
        if (mime.isEmpty()) return false;
        if (b.format == CF_TEXT)
            data->setText(ToQString(std::string_view(b.bytes).substr(0, b.bytes.find('\0'))));
        else
            data->setData(mime, QByteArray(b.bytes.data(), qsizetype(b.bytes.size())));
    }
    // The clipboard takes ownership of the data, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

bool GetClipboardText(std::string& bytes, int& replaced) {
    bytes.clear();
    replaced = 0;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    bytes = FromQString(data->text(), replaced);
    return true;
}

bool GetClipboardBlock(uint16_t format, std::string& bytes) {
    if (format == CF_TEXT) {
        int replaced = 0;
        return GetClipboardText(bytes, replaced);
    }
    bytes.clear();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString mime = MimeOf(format);
    if (!data || mime.isEmpty()) return false;
    if (!data->hasFormat(mime)) return false;
    const QByteArray b = data->data(mime);
    bytes.assign(b.constData(), size_t(b.size()));
    return true;
}

} // namespace krv
