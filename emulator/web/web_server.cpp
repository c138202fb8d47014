// Wiring of the server's parts. The host, the module set and the callers'
// flow are made and destroyed on the host thread, whose identity the host
// checks before every entry point.
#include "emulator/web/web_server.h"

#include "emulator/core/module_set.h"
#include "emulator/core/shown_text.h"
#include "emulator/web/pages.h"
#include "emulator/web/web_app.h"

#include <httplib.h>
#include <sys/socket.h>

namespace ventarw::web {

namespace {

// HTTP worker threads: each serves one connection at a time, and all of
// them wait on the one host thread, so a few dozen are plenty.
constexpr std::size_t kHttpThreads = 32;
// Bytes a request body may have: a dialog of many full edit boxes fits.
constexpr std::size_t kMaxBody = std::size_t{1} << 20;
constexpr std::chrono::seconds kReadTimeout{10};
// How often idle sessions are looked for, at most.
constexpr std::chrono::seconds kLongestSweep{15};
// Connections the system holds for the server before it accepts them: the
// HTTP library's own queue of 5 turns callers arriving together away.
constexpr int kListenQueue = SOMAXCONN;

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

struct WebServer::Parts {
  HostThread host_thread;
  std::unique_ptr<HostParts> host;
  std::unique_ptr<WebApp> app;
  httplib::Server http;
  std::uint16_t port = 0;
  int listen_socket = -1;
};

WebServer::WebServer(const ServeOptions& options, Store& store, PasswordLookup passwords)
    : options_(options), parts_(std::make_unique<Parts>()) {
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
      if (options_.user) {
        if (!store.find_user(*options_.user))
          throw ServeError("no user " + std::to_string(*options_.user) + " in the database");
        open_user = *options_.user;
      } else if (const std::optional<std::uint32_t> lowest = store.lowest_user_id()) {
        open_user = *lowest;
      } else {
        throw ServeError("the database holds no users: import some with `ventarw users import FILE`");
      }
    }
    parts_->host = std::make_unique<HostParts>(options_, store, *code_page);
  });
  parts_->app = std::make_unique<WebApp>(AppContext{options_, parts_->host_thread, parts_->host->flow, store,
                                                    std::move(passwords), open_user, *code_page});
  httplib::Server& http = parts_->http;
  http.new_task_queue = [] { return new httplib::ThreadPool(kHttpThreads); };
  http.set_payload_max_length(kMaxBody);
  http.set_read_timeout(kReadTimeout);
  // Replies go out at once: with the small-packet delay on, every request after
  // the first on a kept-alive connection waits for the peer's delayed ACK.
  http.set_tcp_nodelay(true);
  // The address may be taken again at once after a stop, but never shared:
  // a second server on the same port must fail, not split the callers (and
  // the numbered answers files) between two hosts. The socket is kept to
  // lengthen its listen queue once bound.
  http.set_socket_options([this](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    parts_->listen_socket = sock;
  });
  parts_->app->install(http);
  // A handler's exception is a host error: logged, and the caller told no more than that.
  http.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (options_.log != nullptr) *options_.log << "ventarw: error serving " << escaped(req.path + ": " + e.what()) << std::endl;
    } catch (...) {
    }
    res.status = 500;
    res.set_content(error_page(500), "text/html; charset=utf-8");
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty() || res.status == 204 || res.status == 303) return;
    res.set_content(error_page(res.status), "text/html; charset=utf-8");
  });
}

WebServer::~WebServer() {
  stop();
  if (sweeper_.joinable()) sweeper_.join();
  parts_->app->end_all();
  parts_->host_thread.call([&] { parts_->host.reset(); });
}

std::uint16_t WebServer::bind() {
  httplib::Server& http = parts_->http;
  const ListenAddress& at = options_.listen;
  const int port = at.port == 0 ? http.bind_to_any_port(at.host) : (http.bind_to_port(at.host, at.port) ? at.port : -1);
  if (port <= 0) throw ServeError("cannot listen on " + url_of(at) + " (in use, or not an address of this machine)");
  // Listening again on a listening socket only sets its queue's length.
  if (parts_->listen_socket >= 0) ::listen(parts_->listen_socket, kListenQueue);
  parts_->port = static_cast<std::uint16_t>(port);
  return parts_->port;
}

void WebServer::run() {
  sweeper_ = std::thread([this] { sweep(); });
  parts_->http.listen_after_bind();
}

void WebServer::stop() {
  {
    std::lock_guard lock(sweep_mutex_);
    stopping_ = true;
  }
  sweep_wake_.notify_all();
  parts_->http.stop();
}

std::size_t WebServer::session_count() const { return parts_->app->session_count(); }

void WebServer::end_idle_sessions(std::chrono::steady_clock::time_point cutoff) { parts_->app->end_idle(cutoff); }

void WebServer::sweep() {
  const auto period = std::min<std::chrono::seconds>(kLongestSweep, std::max<std::chrono::seconds>(
                                                                       options_.idle_timeout / 4, std::chrono::seconds{1}));
  std::unique_lock lock(sweep_mutex_);
  while (!sweep_wake_.wait_for(lock, period, [this] { return stopping_; })) {
    lock.unlock();
    end_idle_sessions(std::chrono::steady_clock::now() - options_.idle_timeout);
    lock.lock();
  }
}

}  // namespace ventarw::web
