/*
 * Hands the bytes to ReplaceFile and turns its error text, empty on success, into a bool.
 */
#include "controls/safe_file.h"

#include <string_view>

#include "engine/files/file_beside.h"

namespace krv {

bool WriteFileWhole(const std::string& path, const QByteArray& bytes, std::string& error) {
    error = ReplaceFile(FollowLinks(path), std::string_view(bytes.constData(), size_t(bytes.size())));
    return error.empty();
}

} // namespace krv
