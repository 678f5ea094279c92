// The product's own contact details and web pages, shown by the numbered
// messages and the help windows and opened by their links. They are
// constants of the build: change them here.
#pragma once

namespace foundation {

inline constexpr const char kCorreoSoporte[] = "soporte@velnaris.example";
inline constexpr const char kDireccionWeb[] = "www.velnaris.example";
// The maker's name, the recipient's name of a support mail.
inline constexpr const char kNombreFabricante[] = "Soporte La Velnaris";
// The online manuals, the online help and the feedback page.
inline constexpr const char kPaginaManuales[] = "https://www.velnaris.example/manuales";
inline constexpr const char kPaginaAyuda[] = "https://www.velnaris.example/ayuda";
inline constexpr const char kPaginaOpinion[] = "https://www.velnaris.example/opinion";

}  // namespace foundation
