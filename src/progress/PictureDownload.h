// The timed routine that downloads a picture into an image control. A failed
// download (no network, an address of "null", not an image) leaves the control
// showing what it showed before.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/core/Routine.h"

namespace horror {

class HttpClient;
class Image;

// `picture` is the routine's starting picture, replaced by the download. Start it
// on the component that owns the download, so that it ends with its scene.
Routine DownloadPicture(std::shared_ptr<HttpClient> http, ComponentRef<Image> image, Asset picture, std::string url);

}  // namespace horror
