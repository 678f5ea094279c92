// The product's own contact details, shown by the numbered messages and the
// help windows. They are constants of the build: change them here.
#pragma once

namespace foundation {

inline constexpr const char kCorreoSoporte[] = "soporte@velnaris.example";
inline constexpr const char kDireccionWeb[] = "www.velnaris.example";

}  // namespace foundation
