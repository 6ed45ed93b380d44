#pragma once

#include "update/Transport.h"

namespace qz::update {

/// The production transport: an HTTPS GET with libcurl, one easy handle per
/// call and no state between calls. HTTPS only (redirects too, at most five),
/// TLS 1.2 or later, the system's certificate store with certificate and
/// host-name checks, HTTP statuses of 400 and above as failures, 30 s to
/// connect, failure after 60 s below 1024 bytes per second, no overall time
/// limit, a range request from a non-zero offset, the user agent
/// "quillmoor-updater". The cap is enforced from the announced length before
/// the body starts and again per piece.
///
/// Errors: "not an https URL: '<url>'" before any network activity,
/// "curl_easy_init failed", RangeUnsupported "<url>: server cannot resume at
/// byte <offset>", Error "<url>: <libcurl's text>" for every other failed
/// transfer, and the sink's own exception unchanged.
Transport httpsFetch();

} // namespace qz::update
