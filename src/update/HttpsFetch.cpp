#include "update/HttpsFetch.h"

#include "update/Error.h"
#include "update/Manifest.h"

#ifdef QZ_UPDATE_TESTING
#include "update/testing/TestHooks.h"
#endif

#include <curl/curl.h>

#include <array>
#include <exception>
#include <memory>
#include <mutex>

namespace qz::update {
namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytesPerSecond = 1024;
constexpr long kLowSpeedTimeSeconds = 60;

/// What a test build may change; the shipped transport uses the defaults.
struct FetchSettings {
    const char* caFile = nullptr; ///< none: the system's certificate store
    long lowSpeedTime = kLowSpeedTimeSeconds;
    long connectTimeout = kConnectTimeoutSeconds;
};

/// The write callback's context.
struct WriteContext {
    const Sink* sink;
    uint64_t count; ///< starts at the offset
    uint64_t cap;
    std::exception_ptr sinkError;
};

size_t writeBody(char* data, size_t, size_t length, void* opaque) {
    auto& context = *static_cast<WriteContext*>(opaque);
    if (length > context.cap - context.count) return 0; // aborts the transfer
    try {
        (*context.sink)(std::span<const char>(data, length));
    } catch (...) {
        context.sinkError = std::current_exception();
        return 0;
    }
    context.count += length;
    return length;
}

/// True when the server did not serve the range asked for. libcurl reports
/// a body without Content-Range as CURLE_RANGE_ERROR, but only once the
/// headers are done: a server that answers with the whole file (status 200)
/// announces more than the cap left from the offset and is refused for its
/// length first. Both are a refused range, so that the download starts over.
bool refusedRange(CURL* h, CURLcode result) {
    if (result == CURLE_RANGE_ERROR) return true;
    if (result != CURLE_FILESIZE_EXCEEDED) return false;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

void fetch(const std::string& url, uint64_t offset, uint64_t cap, const Sink& sink, const FetchSettings& settings) {
    requireHttps(url);
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_ALL); });
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw Error("curl_easy_init failed");
    CURL* h = easy.get();

    std::array<char, CURL_ERROR_SIZE> errorText{};
    WriteContext context{&sink, offset, cap, nullptr};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, settings.connectTimeout);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedTime);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(cap > offset ? cap - offset : 0));
    if (offset != 0) curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "quillmoor-updater");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText.data());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &context);
    if (settings.caFile != nullptr) {
        curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile);
        curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }

    const CURLcode result = curl_easy_perform(h);
    if (context.sinkError) std::rethrow_exception(context.sinkError);
    if (offset != 0 && refusedRange(h, result))
        throw RangeUnsupported(url + ": server cannot resume at byte " + std::to_string(offset));
    if (result != CURLE_OK)
        throw Error(url + ": " + (errorText[0] != '\0' ? std::string(errorText.data()) : std::string(curl_easy_strerror(result))));
}

} // namespace

Transport httpsFetch() {
    return [](const std::string& url, uint64_t offset, uint64_t cap, const Sink& sink) {
        fetch(url, offset, cap, sink, FetchSettings{});
    };
}

#ifdef QZ_UPDATE_TESTING
Transport testing::httpsFetch(const HttpsTestSettings& test) {
    return [test](const std::string& url, uint64_t offset, uint64_t cap, const Sink& sink) {
        const std::string ca = test.caFile.string();
        fetch(url, offset, cap, sink, FetchSettings{ca.c_str(), test.lowSpeedTimeSeconds, test.connectTimeoutSeconds});
    };
}
#endif

} // namespace qz::update
