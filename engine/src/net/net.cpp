#include "engine/net.h"

#if !defined(__EMSCRIPTEN__)
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>

#include "engine/outside_file.h"
#include "engine/testing/worker_delay.h"

namespace eng {

namespace {

#if !defined(__EMSCRIPTEN__)
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

#endif

std::string LowerScheme(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return "";
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return scheme;
}

#if !defined(__EMSCRIPTEN__)
struct Transfer {
  std::string body;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  const std::atomic<bool>* cancel = nullptr;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->body.size() + n > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return (t->cancel && t->cancel->load()) ? 1 : 0;
}
#endif

}  // namespace

namespace {
// file:// addresses are read here in both builds (curl would open a FIFO and wait on it).
HttpResult FetchFileUrl(const std::string& url, const HttpOptions& options) {
  HttpResult result;
  std::string rest = url.substr(url.find("://") + 3);
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') {
    result.error = "a file address needs an absolute path: " + url;
    return result;
  }
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit((unsigned char)rest[i + 1]) &&
        std::isxdigit((unsigned char)rest[i + 2])) {
      path += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  if (path.find('\0') != std::string::npos) {
    result.error = "a file address with a NUL byte: " + url;
    return result;
  }
  // Only a regular file, read up to the limit: a FIFO or a device is refused, never waited on.
  std::string body, error;
  if (!ReadOutsideFile(path, options.maxBytes, body, &error)) {
    result.error = error.find("larger than") != std::string::npos
                       ? "document larger than " + std::to_string(options.maxBytes) + " bytes"
                       : error;
    return result;
  }
  result.ok = true;
  result.body = std::move(body);
  return result;
}
}  // namespace

#if defined(__EMSCRIPTEN__)
// The browser build: file:// addresses are read from the page's packed file system; the page has
// no HTTP client of its own here, so an http(s) address fails with a clear error (the caller
// treats it as any failed document).
HttpResult HttpFetchBlocking(const std::string& url, const HttpOptions& options, const std::atomic<bool>*) {
  HttpResult result;
  const std::string scheme = LowerScheme(url);
  if (scheme == "http" || scheme == "https") {
    result.error = "http(s) is not available in the browser build: " + url;
    return result;
  }
  if (scheme != "file") {
    result.error = "unsupported address (only http, https and file): " + url;
    return result;
  }
  return FetchFileUrl(url, options);
}
#else

HttpResult HttpFetchBlocking(const std::string& url, const HttpOptions& options, const std::atomic<bool>* cancel) {
  HttpResult result;
  const std::string scheme = LowerScheme(url);
  if (scheme != "http" && scheme != "https" && scheme != "file") {
    result.error = "unsupported address (only http, https and file): " + url;
    return result;
  }
  if (scheme == "file") return FetchFileUrl(url, options);
  GlobalInit();  // done already on the main thread by InitNetwork (HttpClient::Get calls it)
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "cannot start an HTTP transfer";
    return result;
  }
  Transfer t;
  t.maxBytes = options.maxBytes;
  t.cancel = cancel;
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The scheme of the address is the only one allowed; a redirect may only go to http(s).
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme == "file" ? "file" : "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, scheme == "file" ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(options.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);
  if (code == CURLE_OK) {
    result.ok = true;
    result.body = std::move(t.body);
  } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = "document larger than " + std::to_string(options.maxBytes) + " bytes";
  } else {
    result.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
  }
  return result;
}
#endif

HttpClient::~HttpClient() {
  cancel_ = true;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers)
    if (w.joinable()) w.join();
}

void InitNetwork() {
#if !defined(__EMSCRIPTEN__)
  GlobalInit();
#endif
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, const HttpOptions& options,
                                             std::function<void(const HttpRequest&)> onDone) {
  InitNetwork();  // on the loop's thread, before any worker can race it
  auto request = std::make_shared<HttpRequest>();
  request->url = url;
  std::lock_guard<std::mutex> lock(mutex_);
#if defined(__EMSCRIPTEN__)
  // One thread: the document is read now and its answer reaches the loop through the queue.
  const std::uint64_t serial = nextSerial_++;
  HttpResult result = HttpFetchBlocking(url, options, &cancel_);
  auto deliver = [request, result = std::move(result), onDone = std::move(onDone)]() mutable {
    request->result = std::move(result);
    request->done = true;
    if (onDone) onDone(*request);
  };
  if (waitEachFrame_) answered_.emplace_back(serial, std::move(deliver));
  else queue_->Post(std::move(deliver));
  return request;
#else
  ++inFlight_;
  const std::uint64_t serial = nextSerial_++;
  workers_.emplace_back([this, queue = queue_, request, url, options, serial, onDone = std::move(onDone)]() mutable {
    WorkerDelayForTests();
    HttpResult result = HttpFetchBlocking(url, options, &cancel_);
    // The request object is only written on the loop.
    auto deliver = [request, result = std::move(result), onDone = std::move(onDone)]() mutable {
      request->result = std::move(result);
      request->done = true;
      if (onDone) onDone(*request);
    };
    std::lock_guard<std::mutex> done(mutex_);
    if (waitEachFrame_) answered_.emplace_back(serial, std::move(deliver));
    else queue->Post(std::move(deliver));
    --inFlight_;
    finished_.notify_all();
  });
  return request;
#endif
}

void HttpClient::FrameStep(Engine&) {
  if (!waitEachFrame_) return;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> answered;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return inFlight_ == 0; });
    answered.swap(answered_);
  }
  // Workers finish in any order; the loop sees their answers in the order they were asked for.
  std::sort(answered.begin(), answered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [serial, deliver] : answered) queue_->Post(std::move(deliver));
}

std::shared_ptr<HttpRequest> HttpGet(Engine& engine, const std::string& url, const HttpOptions& options,
                                     std::function<void(const HttpRequest&)> onDone) {
  HttpClient* client = engine.GetSystem<HttpClient>();
  if (!client) {
    auto made = std::make_shared<HttpClient>(engine.mainThreadShared());
    client = made.get();
    engine.AddSystem(made);
  }
  return client->Get(url, options, std::move(onDone));
}

}  // namespace eng
