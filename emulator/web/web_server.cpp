// Wiring of the server's parts. The host, the module set and the callers'
// flow are made and destroyed on the host thread, whose identity the host
// checks before every entry point.
#include "emulator/web/web_server.h"

#include "emulator/core/module_set.h"
#include "emulator/core/shown_text.h"
#include "emulator/web/web_app.h"

#include "emulator/web/client_address.h"
#include "emulator/web/http/http_server.h"
#include "emulator/web/http/router.h"
#include "emulator/web/log_queue.h"
#include "emulator/web/security_headers.h"

namespace ventarw::web {

namespace {

// How often idle sessions are looked for, at most.
constexpr std::chrono::seconds kLongestSweep{15};
// A sign-in form holds a token, an id and a password of at most 1023 bytes
// (a longer one is refused unread): it is never buffered to a whole body's cap.
constexpr std::size_t kSignInBody = 8 * 1024;

std::unique_ptr<LogQueue> open_log(const ServeOptions& options) {
  if (options.log_file.empty()) return std::make_unique<LogQueue>(options.log, options.log_format);
  try {
    return std::make_unique<LogQueue>(options.log_file, options.log_format);
  } catch (const std::exception& e) {
    throw ServeError(e.what());
  }
}

}  // namespace

// Everything that lives on the host thread, in the order it is made.
struct HostParts {
  Clock clock;
  Host host;
  ModuleSet modules;
  const Module* module = nullptr;
  CallerFlow flow;

  HostParts(const ServeOptions& options, Store& store, CodePage page)
      : host(store, fixed(clock, options)),
        modules(options.module_dirs),
        module(&load(modules, options.plugin)),
        flow(host, modules, *module, options.argline, page) {
    host.set_lock(options.lock);
    host.set_journal(options.journal);
  }

  static Clock& fixed(Clock& clock, const ServeOptions& options) {
    if (options.now) clock.fix(*options.now);
    return clock;
  }
  static const Module& load(ModuleSet& modules, const std::string& path) {
    try {
      return modules.load(path);
    } catch (const std::exception& e) {
      throw ServeError(e.what());
    }
  }
};

// Destroyed in reverse: the HTTP server first (its handlers use the app),
// the log last (everything before it may still write a line).
struct WebServer::Parts {
  explicit Parts(const ServeOptions& options)
      : counters(options.counters != nullptr ? options.counters : &own_counters),
        log(open_log(options)),
        host_thread(HostThread::Bounds{}, &counters->host_busy_nanoseconds) {}
  ServeCounters own_counters;
  ServeCounters* counters;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::unique_ptr<LogQueue> log;
  HostThread host_thread;
  std::unique_ptr<HostParts> host;
  std::unique_ptr<WebApp> app;
  http::Router routes;
  std::unique_ptr<http::HttpServer> http;
  std::uint16_t port = 0;
  // The metrics listener: a server of its own, so that its address (loopback
  // by default) and its callers are apart from the callers'.
  http::Router metrics_routes;
  std::unique_ptr<http::HttpServer> metrics;
  std::thread metrics_thread;
};

namespace {

// Columns: status the HTTP server refused a request with, the counter of its cause.
struct RefusalRow {
  int status;
  std::atomic<std::uint64_t> ServeCounters::*counter;
};
constexpr RefusalRow kRefusals[] = {
    {408, &ServeCounters::refused_timeout},
    {413, &ServeCounters::refused_budget},
    {414, &ServeCounters::refused_budget},
    {431, &ServeCounters::refused_budget},
};

}  // namespace

WebServer::WebServer(const ServeOptions& options, Store& store, PasswordLookup passwords)
    : options_(options), parts_(std::make_unique<Parts>(options)) {
  // Every line goes through the log's own thread; see LogQueue.
  options_.log = parts_->log->stream();
  if (options_.open && !is_loopback(options_.listen.host))
    throw ServeError("--open serves without sign-in, so only on a loopback address (127.0.0.1, ::1, localhost), not " +
                     options_.listen.host);
  std::uint32_t open_user = 0;
  std::optional<CodePage> code_page;
  parts_->host_thread.call([&] {
    try {
      code_page = board_code_page(store.load_settings());
    } catch (const CodePageError& e) {
      throw ServeError(e.what());
    }
    if (options_.open) {
      if (const std::optional<std::uint32_t> id = store.default_caller(options_.user))
        open_user = *id;
      else if (options_.user)
        throw ServeError("no user " + std::to_string(*options_.user) + " in the database");
      else
        throw ServeError("the database holds no users: import some with `ventarw users import FILE`");
    }
    parts_->host = std::make_unique<HostParts>(options_, store, *code_page);
  });
  parts_->app = std::make_unique<WebApp>(AppContext{options_, parts_->host_thread, parts_->host->flow, store,
                                                    std::move(passwords), open_user, *code_page, *parts_->counters});
  parts_->app->install(parts_->routes);
  http::HttpLimits limits = options_.http;
  limits.turned_away = &parts_->counters->refused_caps;
  limits.uncapped = [proxies = TrustedProxies(options_.trusted_proxies)](const std::string& address) {
    return proxies.trusts(address);
  };
  limits.small_bodies.emplace_back("/signin", kSignInBody);
  limits.log = [log = parts_->log.get()](const std::string& line) { log->line(line); };
  parts_->http = std::make_unique<http::HttpServer>(
      limits,
      [this](http::Request& req, http::Response& res) {
        try {
          parts_->routes.dispatch(req, res);
        } catch (const std::exception& e) {
          // A handler's exception is a host error: logged, and the caller told no more than that.
          parts_->log->line("ventarw: error serving " + escaped(req.path + ": " + e.what()));
          res = http::Response{};
          res.status = 500;
        }
      },
      [counters = parts_->counters](http::Response& res) {
        for (const RefusalRow& row : kRefusals)
          if (row.status == res.status) ServeCounters::add(counters->*row.counter);
        finish_response(res);
      });
  if (options_.metrics) {
    parts_->metrics_routes.get("/metrics", [this](const http::Request&, http::Response& res) {
      res.set_content(metrics_text(*parts_->counters, parts_->app->callers_by_line(),
                                   std::chrono::steady_clock::now() - parts_->started),
                      kMetricsContentType);
    });
    http::HttpLimits metrics_limits;
    parts_->metrics = std::make_unique<http::HttpServer>(
        metrics_limits, [this](http::Request& req, http::Response& res) { parts_->metrics_routes.dispatch(req, res); },
        finish_response);
  }
}

WebServer::~WebServer() {
  stop();
  if (sweeper_.joinable()) sweeper_.join();
  if (parts_->metrics_thread.joinable()) parts_->metrics_thread.join();
  parts_->app->end_all();
  parts_->host_thread.call([&] { parts_->host.reset(); });
}

std::uint16_t WebServer::bind() {
  const ListenAddress& at = options_.listen;
  const std::uint16_t port =
      options_.listen_fd >= 0 ? parts_->http->adopt(options_.listen_fd) : parts_->http->bind(at.host, at.port);
  if (port == 0) throw ServeError("cannot listen on " + url_of(at) + " (in use, or not an address of this machine)");
  parts_->port = port;
  return port;
}

std::uint16_t WebServer::bind_metrics() {
  if (!parts_->metrics) return 0;
  const ListenAddress& at = *options_.metrics;
  const std::uint16_t port = parts_->metrics->bind(at.host, at.port);
  if (port == 0)
    throw ServeError("cannot listen on " + url_of(at) + " for the metrics (in use, or not an address of this machine)");
  return port;
}

void WebServer::run() {
  {
    std::lock_guard lock(sweep_mutex_);
    if (stopping_) return;
    sweeper_ = std::thread([this] { sweep(); });
    if (parts_->metrics) parts_->metrics_thread = std::thread([this] { parts_->metrics->run(); });
  }
  if (parts_->port == 0) {
    std::unique_lock lock(sweep_mutex_);
    sweep_wake_.wait(lock, [this] { return stopping_; });
  } else {
    parts_->http->run();
  }
  // What the requests logged is written before run() returns to whoever reads the log.
  parts_->log->flush();
}

void WebServer::stop() {
  {
    std::lock_guard lock(sweep_mutex_);
    stopping_ = true;
  }
  sweep_wake_.notify_all();
  parts_->http->stop();
  if (parts_->metrics) parts_->metrics->stop();
}

void WebServer::reopen_log() { parts_->log->reopen(); }

std::size_t WebServer::session_count() const { return parts_->app->session_count(); }

WebApp& WebServer::app() { return *parts_->app; }

void WebServer::end_idle_sessions(std::chrono::steady_clock::time_point cutoff) { parts_->app->end_idle(cutoff); }

void WebServer::sweep() {
  const auto period = std::min<std::chrono::seconds>(
      kLongestSweep, std::max<std::chrono::seconds>(options_.idle_timeout / 4, std::chrono::seconds{1}));
  std::unique_lock lock(sweep_mutex_);
  while (!sweep_wake_.wait_for(lock, period, [this] { return stopping_; })) {
    lock.unlock();
    end_idle_sessions(std::chrono::steady_clock::now() - options_.idle_timeout);
    parts_->app->end_taken_over();
    lock.lock();
  }
}

}  // namespace ventarw::web
