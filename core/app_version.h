#pragma once
// The program's version: shown by the About box and compared with the update feed.

namespace varonite {

inline constexpr char APP_VERSION[] = "1.0.2";

}  // namespace varonite
