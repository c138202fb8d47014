// The server behind the seam, on Boost.Beast over Boost.Asio. Chosen over
// GNU libmicrohttpd because every byte we send is ours to decide: its
// internal refusals (431, 414, a closed connection for a timeout) are its
// own pages without our security headers, its connection timeout is one of
// inactivity, so a client trickling a byte every few seconds is never cut,
// and it answers no 408. Here a whole-request deadline is one timer per
// connection, the header and body caps are the parser's, and the
// connection caps and the giving way of idle connections are ours.
//
// Threads: the event loop runs on handler_threads + io_threads threads. A
// request that has arrived whole is handled on the thread that read it, to
// its answer, with no hand-over to another thread (each costs a wake-up on
// the path of every request); at most handler_threads handlers run at once,
// so that io_threads are always free to accept, read, write and keep the
// deadlines. Past that, requests wait in order for a handler to finish.
#include "emulator/web/http/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace ventarw::web::http {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bh = boost::beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

// After a refusal the server stops sending but reads on (and drops) what the
// client is still sending, so that the client sees the answer instead of a
// reset; this long and this much at most.
constexpr std::chrono::milliseconds kLinger{2000};
constexpr std::size_t kLingerBytes = std::size_t{64} << 20;
// After a failed accept (out of descriptors, mostly) the loop waits this
// long instead of spinning on the connection it cannot take.
constexpr std::chrono::milliseconds kAcceptPause{50};
// Descriptors kept for everything but connections: files, the database.
constexpr std::size_t kSpareDescriptors = 64;
// What a waiting connection reads at once; a kept buffer above this is given back.
constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kKeptBuffer = 16 * 1024;

std::string percent_decoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A header line must not carry a line break: it would start a header, or a
// response, of the page's choosing.
bool one_line(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// The count of handlers at work and the requests waiting for one. When the
// server stops, what waits is dropped and what works is waited for.
template <class Waiting>
class Gate {
 public:
  explicit Gate(unsigned most) : most_(std::max(1u, most)) {}
  // Takes a place to run at once; false: `waiting` was queued instead (or
  // dropped, when stopping), and runs when a place is handed on.
  bool enter(Waiting&& waiting, bool& refused) {
    std::lock_guard lock(mutex_);
    refused = stopping_;
    if (stopping_) return false;
    if (running_ < most_) {
      ++running_;
      return true;
    }
    queue_.push_back(std::move(waiting));
    return false;
  }
  // Hands the place of a finished handler to the next waiting request, or gives it up.
  std::optional<Waiting> leave() {
    std::lock_guard lock(mutex_);
    if (!queue_.empty() && !stopping_) {
      Waiting next = std::move(queue_.front());
      queue_.pop_front();
      return next;
    }
    --running_;
    if (running_ == 0) idle_.notify_all();
    return std::nullopt;
  }
  void stop() {
    std::deque<Waiting> dropped;
    std::unique_lock lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  const unsigned most_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<Waiting> queue_;
  unsigned running_ = 0;
  bool stopping_ = false;
};

class Connection;

}  // namespace

struct HttpServer::Impl {
  Impl(HttpLimits l, Handler h, Finisher f) : limits(l), handler(std::move(h)), finisher(std::move(f)) {}

  HttpLimits limits;
  Handler handler;
  Finisher finisher;

  // Every connection, the count per address, and the idle ones oldest
  // first, under one lock: taken on accept, on each change between idle and
  // busy, and when a connection ends.
  struct Idle {
    std::weak_ptr<Connection> connection;
    std::string address;
  };
  std::mutex registry_mutex;
  std::size_t total = 0;
  std::unordered_map<std::string, std::size_t> per_address;
  std::list<std::weak_ptr<Connection>> all;
  std::list<Idle> idle;

  std::mutex stop_mutex;
  std::condition_variable stop_wake;
  bool stopping = false;

  net::io_context io{static_cast<int>(limits.io_threads + limits.handler_threads)};
  tcp::acceptor acceptor{net::make_strand(io)};
  net::steady_timer accept_pause{acceptor.get_executor()};
  struct Waiting {
    std::shared_ptr<Connection> connection;
    Request req;
  };
  Gate<Waiting> gate{limits.handler_threads};
  // Runs the handler and the finisher; a response whatever they throw.
  Response respond(Request& req);
  // Hands a finished handler's place on: the next waiting request is run
  // on a thread of the loop, its answer sent on its connection's strand.
  void hand_on();
  std::string turned_away_429;
  std::string turned_away_503;
  std::string plain_500 = "The host could not do this.";

  void accept();
  void take(tcp::socket socket);
  enum class Admission { kIn, kAddressFull, kFull };
  Admission admit(const std::shared_ptr<Connection>& c);
  bool evict_idle(const std::string* address);  // registry_mutex held
  void release(Connection& c);                  // registry_mutex held
  void mark_idle(const std::shared_ptr<Connection>& c);
  void mark_busy(Connection& c);
  void forget(Connection& c);
  bool is_stopping() {
    std::lock_guard lock(stop_mutex);
    return stopping;
  }
  std::string canned(int status);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpServer::Impl& server, tcp::socket socket, std::string address)
      : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()), address_(std::move(address)) {}
  ~Connection() { server_.forget(*this); }

  const std::string& address() const { return address_; }
  net::any_io_executor executor() { return socket_.get_executor(); }

  void start() {
    error_code ignored;
    // Answers go out at once: with the small-packet delay on, every request
    // after the first on a kept-alive connection waits for the peer's delayed ACK.
    socket_.set_option(tcp::no_delay(true), ignored);
    wait_for_request(server_.limits.request_deadline);
  }

  // Sends the answer prepared for a connection that is not let in, and ends it.
  void turn_away(const std::string& bytes) {
    error_code ignored;
    socket_.non_blocking(true, ignored);
    socket_.write_some(net::buffer(bytes), ignored);
    close();
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    timer_.cancel();
  }

  // Registry state, under the server's registry_mutex.
  bool counted = false;
  bool listed = false;  // in `all`, at all_at
  std::list<std::weak_ptr<Connection>>::iterator all_at;
  std::optional<std::list<HttpServer::Impl::Idle>::iterator> idle_at;

 private:
  using Parser = bh::request_parser<bh::string_body>;

  void wait_for_request(std::chrono::milliseconds patience) {
    if (buffer_.size() > 0) return begin_request();  // pipelined: already here
    if (buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();
    server_.mark_idle(shared_from_this());
    arm(patience);
    socket_.async_read_some(buffer_.prepare(kFirstRead), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->buffer_.commit(n);
      self->server_.mark_busy(*self);
      if (self->closed_ || (ec && n == 0)) return self->close();
      self->begin_request();
    });
  }

  // From the request's first byte on, one deadline for all of it.
  void begin_request() {
    arm(server_.limits.request_deadline);
    version_ = 11;
    head_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.max_header_bytes));
    parser_->body_limit(static_cast<std::uint64_t>(server_.limits.max_body));
    bh::async_read_header(socket_, buffer_, *parser_,
                          [self = shared_from_this()](error_code ec, std::size_t) { self->on_head(ec); });
  }

  void on_head(error_code ec) {
    if (closed_) return;
    if (ec) return refuse_for(ec);
    const auto& message = parser_->get();
    version_ = message.version();
    if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > server_.limits.max_header_count)
      return refuse(431);
    if (message.target().size() > server_.limits.max_uri) return refuse(414);
    if (parser_->is_done()) return handle();
    if (beast::iequals(message[bh::field::expect], "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(socket_, net::buffer(kContinue), [self = shared_from_this()](error_code e, std::size_t) {
        if (e || self->closed_) return self->close();
        self->read_body();
      });
      return;
    }
    read_body();
  }

  void read_body() {
    // The deadline may have struck between two reads, with nothing then to cancel.
    if (timed_out_) return refuse(408);
    bh::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->closed_) return;
      if (ec) return self->refuse_for(ec);
      self->handle();
    });
  }

  // A read that failed: its refusal, or the end of a connection the client left.
  void refuse_for(error_code ec) {
    if (timed_out_) return refuse(408);
    if (ec == bh::error::header_limit) return refuse(request_line_whole() ? 431 : 414);
    if (ec == bh::error::body_limit) return refuse(413);
    if (ec == bh::error::end_of_stream || ec == bh::error::partial_message || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted)
      return close();
    refuse(400);
  }

  // Whether the request line was read whole (the parser takes it as soon as
  // it is): if not, it was the address that was too long.
  bool request_line_whole() const { return parser_ && !parser_->get().target().empty(); }

  void handle() {
    disarm();
    bh::request<bh::string_body> message = parser_->release();
    parser_.reset();
    keep_alive_ = message.keep_alive();
    head_ = message.method() == bh::verb::head;
    Request req;
    req.method = std::string(view(message.method_string()));
    const std::string_view target = view(message.target());
    const std::size_t question = target.find('?');
    req.path = percent_decoded(target.substr(0, question));
    if (question != std::string_view::npos) req.query = std::string(target.substr(question + 1));
    for (const auto& field : message)
      req.headers.emplace_back(std::string(view(field.name_string())), std::string(view(field.value())));
    req.body = std::move(message.body());
    req.remote_addr = address_;
    bool refused = false;
    HttpServer::Impl::Waiting waiting{shared_from_this(), std::move(req)};
    if (!server_.gate.enter(std::move(waiting), refused)) {
      if (refused) close();
      return;
    }
    Request& req_here = waiting.req;
    // Handled here, on this connection's strand: nothing else of the
    // connection runs meanwhile, and its answer goes out from this thread.
    Response res = server_.respond(req_here);
    send(std::move(res), false);
    server_.hand_on();
  }

 public:
  void send_answer(Response res) { send(std::move(res), false); }

 private:
  void refuse(int status) {
    Response res;
    res.status = status;
    server_.finisher(res);
    keep_alive_ = false;
    send(std::move(res), true);
  }

  void send(Response res, bool refusal) {
    if (closed_) return;
    const bool keep = keep_alive_ && !refusal && !server_.is_stopping();
    reply_ = {};
    reply_.version(version_);
    reply_.result(static_cast<unsigned>(res.status));
    for (const auto& [name, value] : res.headers)
      if (one_line(name) && one_line(value))
        reply_.insert(beast::string_view(name.data(), name.size()), beast::string_view(value.data(), value.size()));
    reply_.body() = std::move(res.body);
    reply_.keep_alive(keep);
    reply_.prepare_payload();
    if (head_) {
      const std::size_t length = reply_.body().size();
      reply_.body().clear();
      reply_.content_length(length);
    }
    arm(server_.limits.write_deadline);
    bh::async_write(socket_, reply_, [self = shared_from_this(), keep, refusal](error_code ec, std::size_t) {
      if (ec || self->closed_) return self->close();
      self->reply_ = {};
      if (refusal) return self->linger();
      if (!keep) return self->close();
      self->wait_for_request(self->server_.limits.keep_alive_idle);
    });
  }

  void linger() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(kLinger);
    drain();
  }
  void drain() {
    socket_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->closed_ || self->drained_ > kLingerBytes) return self->close();
      self->drain();
    });
  }

  // One timer per connection: when it strikes, what is waiting on the
  // socket is cancelled and its handler sees timed_out_.
  void arm(std::chrono::milliseconds after) {
    timed_out_ = false;
    const unsigned generation = ++generation_;
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), generation](error_code ec) {
      if (ec || generation != self->generation_ || self->closed_) return;
      self->timed_out_ = true;
      error_code ignored;
      self->socket_.cancel(ignored);
    });
  }
  void disarm() {
    ++generation_;
    timer_.cancel();
  }

  HttpServer::Impl& server_;
  tcp::socket socket_;
  net::steady_timer timer_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  bh::response<bh::string_body> reply_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool closed_ = false;
  bool timed_out_ = false;
  unsigned generation_ = 0;
  std::size_t drained_ = 0;
  std::array<char, 16 * 1024> scratch_{};
};

std::string address_text(const tcp::endpoint& peer) {
  net::ip::address address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

}  // namespace

Response HttpServer::Impl::respond(Request& req) {
  Response res;
  try {
    handler(req, res);
    finisher(res);
  } catch (...) {
    // The handler's own guard logs what it can; this one keeps the thread.
    res = Response{};
    res.status = 500;
    res.set_content(plain_500, "text/plain; charset=utf-8");
  }
  return res;
}

void HttpServer::Impl::hand_on() {
  std::optional<Waiting> next = gate.leave();
  if (!next) return;
  net::post(io, [this, next = std::make_shared<Waiting>(std::move(*next))] {
    Response res = respond(next->req);
    net::post(next->connection->executor(),
              [connection = next->connection, res = std::move(res)]() mutable { connection->send_answer(std::move(res)); });
    hand_on();
  });
}

void HttpServer::Impl::accept() {
  acceptor.async_accept(net::make_strand(io), [this](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      accept_pause.expires_after(kAcceptPause);
      accept_pause.async_wait([this](error_code e) {
        if (!e) accept();
      });
      return;
    }
    take(std::move(socket));
    accept();
  });
}

void HttpServer::Impl::take(tcp::socket socket) {
  error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  auto connection = std::make_shared<Connection>(*this, std::move(socket), address_text(peer));
  const Admission admission = admit(connection);
  net::post(connection->executor(), [this, connection, admission] {
    switch (admission) {
      case Admission::kIn: return connection->start();
      case Admission::kAddressFull: return connection->turn_away(turned_away_429);
      case Admission::kFull: return connection->turn_away(turned_away_503);
    }
  });
}

HttpServer::Impl::Admission HttpServer::Impl::admit(const std::shared_ptr<Connection>& c) {
  std::lock_guard lock(registry_mutex);
  if (per_address[c->address()] >= limits.max_per_address && !evict_idle(&c->address())) return Admission::kAddressFull;
  if (total >= limits.max_connections && !evict_idle(nullptr)) return Admission::kFull;
  ++per_address[c->address()];
  ++total;
  c->counted = true;
  c->all_at = all.insert(all.end(), c);
  c->listed = true;
  return Admission::kIn;
}

bool HttpServer::Impl::evict_idle(const std::string* address) {
  for (auto it = idle.begin(); it != idle.end();) {
    if (address != nullptr && it->address != *address) {
      ++it;
      continue;
    }
    std::shared_ptr<Connection> victim = it->connection.lock();
    if (!victim) {
      it = idle.erase(it);
      continue;
    }
    release(*victim);
    net::post(victim->executor(), [victim] { victim->close(); });
    return true;
  }
  return false;
}

void HttpServer::Impl::release(Connection& c) {
  if (c.idle_at) {
    idle.erase(*c.idle_at);
    c.idle_at.reset();
  }
  if (!c.counted) return;
  c.counted = false;
  --total;
  const auto it = per_address.find(c.address());
  if (it != per_address.end() && --it->second == 0) per_address.erase(it);
}

void HttpServer::Impl::mark_idle(const std::shared_ptr<Connection>& c) {
  std::lock_guard lock(registry_mutex);
  if (c->counted && !c->idle_at) c->idle_at = idle.insert(idle.end(), Idle{c, c->address()});
}

void HttpServer::Impl::mark_busy(Connection& c) {
  std::lock_guard lock(registry_mutex);
  if (c.idle_at) {
    idle.erase(*c.idle_at);
    c.idle_at.reset();
  }
}

void HttpServer::Impl::forget(Connection& c) {
  std::lock_guard lock(registry_mutex);
  release(c);
  if (c.listed) all.erase(c.all_at);
  c.listed = false;
}

std::string HttpServer::Impl::canned(int status) {
  Response res;
  res.status = status;
  finisher(res);
  bh::response<bh::string_body> reply;
  reply.version(11);
  reply.result(static_cast<unsigned>(status));
  for (const auto& [name, value] : res.headers)
    if (one_line(name) && one_line(value))
      reply.insert(beast::string_view(name.data(), name.size()), beast::string_view(value.data(), value.size()));
  reply.body() = res.body;
  reply.keep_alive(false);
  reply.prepare_payload();
  std::ostringstream out;
  out << reply;
  return out.str();
}

HttpServer::HttpServer(HttpLimits limits, Handler handler, Finisher finisher)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(finisher))) {
  impl_->turned_away_429 = impl_->canned(429);
  impl_->turned_away_503 = impl_->canned(503);
}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::bind(const std::string& host, std::uint16_t port) {
  // Each connection is a descriptor: take what the system allows, and keep
  // the connection cap below it.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur > kSpareDescriptors * 2)
      impl_->limits.max_connections =
          std::min<std::size_t>(impl_->limits.max_connections, files.rlim_cur - kSpareDescriptors);
  }
  error_code ec;
  tcp::resolver resolver(impl_->io);
  const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
  if (ec) return 0;
  tcp::acceptor& acceptor = impl_->acceptor;
  for (const auto& entry : found) {
    acceptor.close(ec);
    acceptor.open(entry.endpoint().protocol(), ec);
    if (ec) continue;
    // The address may be taken again at once after a stop, but never shared:
    // a second server on the same port must fail, not split the callers (and
    // the numbered answers files) between two hosts.
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    acceptor.bind(entry.endpoint(), ec);
    if (ec) continue;
    // Connections the system holds for the server before it accepts them:
    // callers arriving together wait instead of being dropped and retried.
    acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) continue;
    return acceptor.local_endpoint().port();
  }
  acceptor.close(ec);
  return 0;
}

void HttpServer::run() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.stop_mutex);
    if (s.stopping || !s.acceptor.is_open()) return;
  }
  std::vector<std::thread> loops;
  auto work = net::make_work_guard(s.io);
  // Winding down, however run() ends: handlers at work finish (what they
  // wait on is still there), queued ones are dropped, then the loop ends and
  // every socket closes with nothing else running.
  struct WindDown {
    Impl& s;
    std::vector<std::thread>& loops;
    net::executor_work_guard<net::io_context::executor_type>& work;
    ~WindDown() {
      s.gate.stop();
      work.reset();
      s.io.stop();
      for (std::thread& t : loops) t.join();
      error_code ignored;
      s.acceptor.close(ignored);
      std::vector<std::shared_ptr<Connection>> open;
      {
        std::lock_guard lock(s.registry_mutex);
        for (const std::weak_ptr<Connection>& c : s.all)
          if (auto connection = c.lock()) open.push_back(std::move(connection));
      }
      for (const auto& connection : open) connection->close();
    }
  } wind_down{s, loops, work};
  net::post(s.acceptor.get_executor(), [&s] { s.accept(); });
  for (unsigned i = 0; i < s.limits.io_threads + s.limits.handler_threads; ++i)
    loops.emplace_back([&s] {
      // A handler that throws loses its own connection, not the loop.
      for (;;) {
        try {
          s.io.run();
          return;
        } catch (...) {
        }
      }
    });
  std::unique_lock lock(s.stop_mutex);
  s.stop_wake.wait(lock, [&s] { return s.stopping; });
}

void HttpServer::stop() {
  {
    std::lock_guard lock(impl_->stop_mutex);
    impl_->stopping = true;
  }
  impl_->stop_wake.notify_all();
}

}  // namespace ventarw::web::http
