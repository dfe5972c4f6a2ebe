# Turns the asset files into C++ byte arrays, so that the program stays one
# file when it copies itself. Run as: cmake -DICON=... -DBACKGROUND=... -DOUT=... -P embed_assets.cmake
function(bytes_of file var)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

bytes_of("${ICON}" icon)
bytes_of("${BACKGROUND}" background)
file(WRITE "${OUT}.tmp" "// Generated from assets/ by embed_assets.cmake.
#include \"assets.h\"

namespace {
const unsigned char icon[] = {
  ${icon}
};
const unsigned char background[] = {
  ${background}
};
}  // namespace

namespace unixsys {
AssetBytes EmbeddedAsset(sys::Asset asset) {
    switch (asset) {
    case sys::Asset::Icon: return {icon, sizeof icon};
    case sys::Asset::Background: return {background, sizeof background};
    default: return {nullptr, 0};
    }
}
}  // namespace unixsys
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
