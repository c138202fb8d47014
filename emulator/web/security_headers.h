// What every response of the site carries, whoever made it (a route, or the
// HTTP server refusing a request before any route saw it): the security
// headers, and for an error without a page of its own a small page in the
// site's style with a way back.
#pragma once

#include "emulator/web/http/http_message.h"

#include <string>

namespace ventarw::web {

// The page of an HTTP error status (400, 404, 408, 413, 414, 429, 431,
// 500, 503, ...); it names no path of the host.
std::string error_page(int status);

// Adds the security headers the response lacks, and the error page when an
// error (status 400 and up) has no body.
void finish_response(http::Response& res);

}  // namespace ventarw::web
