#include "engine/net.h"

#if !defined(__EMSCRIPTEN__)
#include <curl/curl.h>
#else
#include <emscripten.h>

#include <cstring>
#include <map>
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
// The browser build: file:// addresses are read from the page's packed file system. An http(s)
// address cannot be waited for on the page's only thread: HttpGet hands it to the browser's fetch
// (below), and a blocking fetch of one fails with a clear error.
HttpResult HttpFetchBlocking(const std::string& url, const HttpOptions& options, const std::atomic<bool>*) {
  HttpResult result;
  const std::string scheme = LowerScheme(url);
  if (scheme == "http" || scheme == "https") {
    result.error = "a blocking http(s) fetch is not possible in the browser build (HttpGet fetches it): " + url;
    return result;
  }
  if (scheme != "file") {
    result.error = "unsupported address (only http, https and file): " + url;
    return result;
  }
  return FetchFileUrl(url, options);
}

namespace {
// The browser's fetches in flight, by id: their answer comes back through eng_web_fetch_buffer
// and eng_web_fetch_done. A client that goes drops its own; a late answer then finds nothing.
struct WebTransfer {
  const HttpClient* owner = nullptr;
  HttpResult result;
  std::function<void(HttpResult)> deliver;
};
std::map<int, WebTransfer>& WebTransfers() {
  static std::map<int, WebTransfer> transfers;
  return transfers;
}
int gNextWebTransfer = 1;

// The limits and errors are the native client's: the HTTP status must be below 400, the body at
// most maxBytes (an early refusal on a Content-Length above it), the whole transfer within
// timeoutMs. The browser follows redirects itself (up to its own limit, http(s) only).
EM_JS(void, StartWebFetch, (int id, const char* urlText, double maxBytes, double timeoutMs), {
  const url = UTF8ToString(urlText);
  const abort = new AbortController();
  let timedOut = false;
  const timer = setTimeout(function () { timedOut = true; abort.abort(); }, timeoutMs);
  const finish = function (ok, status, bytes, error) {
    clearTimeout(timer);
    if (bytes) {
      const at = _eng_web_fetch_buffer(id, 0, bytes.length);
      if (at) HEAPU8.set(bytes, at);
    }
    if (error) {
      const n = lengthBytesUTF8(error) + 1;
      const at = _eng_web_fetch_buffer(id, 1, n);
      if (at) stringToUTF8(error, at, n);
    }
    _eng_web_fetch_done(id, ok ? 1 : 0, status);
  };
  const broken = function (e) {
    return timedOut ? "Operation timed out after " + timeoutMs + " milliseconds"
                    : "cannot fetch " + url + ": " + ((e && e.message) || e);
  };
  const tooLarge = "document larger than " + maxBytes + " bytes";
  (async function () {
    let response;
    try {
      response = await fetch(url, { signal: abort.signal, credentials: "omit", cache: "no-store" });
    } catch (e) { finish(false, 0, null, broken(e)); return; }
    if (!response.ok) {
      abort.abort();
      finish(false, response.status, null, "The requested URL returned error: " + response.status);
      return;
    }
    // A compressed length above the limit is a decoded one above it too.
    if (Number(response.headers.get("Content-Length")) > maxBytes) {
      abort.abort();
      finish(false, response.status, null, tooLarge);
      return;
    }
    const chunks = [];
    let total = 0;
    try {
      const reader = response.body.getReader();
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        total += part.value.length;
        if (total > maxBytes) { abort.abort(); finish(false, response.status, null, tooLarge); return; }
        chunks.push(part.value);
      }
    } catch (e) { finish(false, response.status, null, broken(e)); return; }
    const body = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) { body.set(c, at); at += c.length; }
    finish(true, response.status, body, null);
  })();
});
}  // namespace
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
#if defined(__EMSCRIPTEN__)
  for (auto it = WebTransfers().begin(); it != WebTransfers().end();)
    it = it->second.owner == this ? WebTransfers().erase(it) : std::next(it);
#endif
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
  // One thread: a file is read now, an http(s) document by the browser's fetch; either answer
  // reaches the loop through the queue.
  const std::uint64_t serial = nextSerial_++;
  auto post = [this, request, serial, onDone = std::move(onDone)](HttpResult result) mutable {
    auto deliver = [request, result = std::move(result), onDone = std::move(onDone)]() mutable {
      request->result = std::move(result);
      request->done = true;
      if (onDone) onDone(*request);
    };
    if (waitEachFrame_) answered_.emplace_back(serial, std::move(deliver));
    else queue_->Post(std::move(deliver));
  };
  const std::string scheme = LowerScheme(url);
  if (scheme == "http" || scheme == "https") {
    const int id = gNextWebTransfer++;
    WebTransfer& transfer = WebTransfers()[id];
    transfer.owner = this;
    transfer.deliver = std::move(post);
    StartWebFetch(id, url.c_str(), double(options.maxBytes), double(options.timeoutMs));
    return request;
  }
  post(HttpFetchBlocking(url, options, &cancel_));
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

#if defined(__EMSCRIPTEN__)
// The page's fetch asks for room for the body (which 0) or the error text (which 1).
extern "C" EMSCRIPTEN_KEEPALIVE char* eng_web_fetch_buffer(int id, int which, int length) {
  const auto it = WebTransfers().find(id);
  if (it == WebTransfers().end() || length < 0) return nullptr;
  std::string& text = which == 0 ? it->second.result.body : it->second.result.error;
  text.assign(std::size_t(length), '\0');
  return text.data();
}

// The page's fetch has ended: the answer goes to the loop.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_web_fetch_done(int id, int ok, int status) {
  const auto it = WebTransfers().find(id);
  if (it == WebTransfers().end()) return;
  HttpResult result = std::move(it->second.result);
  auto deliver = std::move(it->second.deliver);
  WebTransfers().erase(it);
  result.error.resize(std::strlen(result.error.c_str()));  // the text came with its NUL
  result.ok = ok != 0;
  result.status = status;
  if (!result.ok) {
    result.body.clear();
    if (result.error.empty()) result.error = "the fetch failed";
  }
  deliver(std::move(result));
}
#endif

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
