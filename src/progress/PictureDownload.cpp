#include "progress/PictureDownload.h"

#include "platform/services/Http.h"
#include "platform/components/ui/Image.h"

namespace horror {

Routine DownloadPicture(std::shared_ptr<HttpClient> http, ComponentRef<Image> image, Asset picture, std::string url) {
  if (!http) co_return;
  (void)picture;  // only a successful download replaces it
  auto request = http->getImage(url);
  const ImageResponse& response = co_await request;
  if (!response.ok || !response.texture || response.texture->width <= 0 || response.texture->height <= 0) co_return;
  // The whole texture, pivot at its corner, becomes the shown picture.
  if (image) image->setTexture(response.texture);
}

}  // namespace horror
