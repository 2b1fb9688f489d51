#pragma once
// The house ad the local services server publishes when it has no content folder: a picture
// of the studio's other game (a harbour ferry), drawn here and written as PNG.

#include <string>

namespace mr::tools {

/// Width and height of the picture (the landscape house-ad size).
inline constexpr int kHouseAdWidth = 600;
inline constexpr int kHouseAdHeight = 372;

/// The picture as PNG bytes (made once, then kept).
const std::string& house_ad_png();

}  // namespace mr::tools
