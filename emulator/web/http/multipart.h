// The fields of a form a browser posted as multipart/form-data (every form
// of the site is sent that way, and the page's drafts too). Parts that carry
// a file name are uploads, which no page of ours has: they are left out.
#pragma once

#include "emulator/web/http/http_message.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web::http {

// The boundary of a multipart/form-data content type; nothing for another type.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// Name and content of each field, in order; a name may repeat. A body that
// is not such a form, or the part of one after its first fault, gives none.
std::multimap<std::string, std::string> form_fields(const Request& req);

}  // namespace ventarw::web::http
