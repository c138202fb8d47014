// The server behind the seam, on Boost.Beast over Boost.Asio. Chosen over
// GNU libmicrohttpd because every byte we send is ours to decide: its
// internal refusals (431, 414, a closed connection for a timeout) are its
// own pages without our security headers, its connection timeout is one of
// inactivity, so a client trickling a byte every few seconds is never cut,
// and it answers no 408. Here a whole-request deadline is one timer per
// connection, the header and body caps are the parser's, and the
// connection caps, the giving way of idle connections and half-sent
// requests, and the budgets of descriptors and of request bytes are ours.
//
// Threads: one accepts connections and keeps the deadlines; each of
// handler_threads runs an event loop of its own for the connections it is
// given, and their handlers, to the answer. A request is so handled on the
// thread that read it, with no hand-over to another thread (each costs a
// wake-up on the path of every request), and a handler that waits for the
// host thread holds up only the connections of its own loop, which a new
// connection avoids when it can: it goes to a loop with no handler at work.
#include "emulator/web/http/http_server.h"

#include "emulator/web/descriptor_budget.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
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
// After a failed accept that dropped no connection the loop waits this
// long instead of spinning on the connection it cannot take.
constexpr std::chrono::milliseconds kAcceptPause{50};
// How often the refusals at the caps are logged, with their counts.
constexpr std::chrono::seconds kReportEvery{10};
// What a refusal for want of room (bytes held, descriptors) asks the client to wait.
constexpr int kRetryAfterSeconds = 5;
// What a waiting connection reads at once; a kept buffer above this is given back.
constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kKeptBuffer = 16 * 1024;
// How often the deadlines of all connections are looked at: a deadline
// strikes at most this much late.
constexpr std::chrono::milliseconds kSweep{100};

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
  // Connections reading a request that has not arrived whole, by the time
  // its first byte came: near a cap the oldest gives way to a new connection.
  std::list<Idle> receiving;

  // Request bytes held by all connections (see HttpLimits::max_bytes_held).
  std::atomic<std::size_t> held_bytes{0};
  bool charge(std::size_t bytes);
  std::size_t body_limit_for(std::string_view path) const;

  // Refusals since the last report, and new connections that an incomplete
  // request gave way to.
  struct Counts {
    std::atomic<std::uint64_t> full{0}, address_full{0}, no_descriptor{0}, bytes_held{0}, gave_way{0};
  } counts;
  std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now();
  void report();

  std::mutex stop_mutex;
  std::condition_variable stop_wake;
  bool stopping = false;

  // One loop per handler thread with the count of handlers at work on it
  // (0 or 1), and the accepting loop. The accepting loop is declared after
  // the workers' so that it ends first: an accept at work holds a socket of
  // a worker's loop, which must still be there when that accept is dropped.
  struct Worker {
    net::io_context io{1};
    std::atomic<unsigned> handling{0};
  };
  std::vector<std::unique_ptr<Worker>> workers;
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  net::steady_timer accept_pause{io};
  net::steady_timer sweep_timer{io};
  void sweep();
  std::size_t next_worker = 0;
  Worker& pick_worker();
  // Runs the handler and the finisher; a response whatever they throw.
  Response respond(Request& req);
  std::string turned_away_429;
  std::string turned_away_503;
  std::string plain_500 = "The host could not do this.";

  void accept();
  void take(tcp::socket socket, Worker& worker);
  enum class Admission { kIn, kAddressFull, kFull, kNoDescriptor };
  Admission admit(const std::shared_ptr<Connection>& c);
  // registry_mutex held for these.
  bool evict(const std::string* address);
  bool evict_from(std::list<Idle>& from, const std::string* address);
  void release(Connection& c);  // registry_mutex held
  void mark_idle(const std::shared_ptr<Connection>& c);
  void mark_receiving(const std::shared_ptr<Connection>& c);
  // False when the connection gave way before its request was whole.
  bool begin_handling(Connection& c);
  void forget(Connection& c);
  std::atomic<bool> stopped{false};  // `stopping`, read without the lock
  bool is_stopping() const { return stopped; }
  std::string canned(int status);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpServer::Impl& server, HttpServer::Impl::Worker& worker, tcp::socket socket, std::string address)
      : server_(server), worker_(&worker), socket_(std::move(socket)), address_(std::move(address)) {}
  ~Connection() {
    uncharge();
    server_.forget(*this);
  }

  const std::string& address() const { return address_; }
  net::any_io_executor executor() { return socket_.get_executor(); }

  void start() {
    error_code ignored;
    // Answers go out at once: with the small-packet delay on, every request
    // after the first on a kept-alive connection waits for the peer's delayed ACK.
    socket_.set_option(tcp::no_delay(true), ignored);
    local_port_ = socket_.local_endpoint(ignored).port();
    wait_for_request(server_.limits.request_deadline, true);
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
    deadline_ = kNever;
    uncharge();
  }

  // Called by the server's deadline sweep, from the accepting loop: when the
  // deadline of what the connection waits for has passed, that wait is
  // cancelled on the connection's loop and its handler sees timed_out_.
  void check_deadline(std::int64_t now) {
    // The generation is read first: arm() sets the deadline before it
    // counts one up, so a cancel sent with a generation never strikes a
    // later wait.
    const unsigned generation = generation_.load();
    std::int64_t due = deadline_.load();
    if (due > now || !deadline_.compare_exchange_strong(due, kNever)) return;
    net::post(executor(), [self = shared_from_this(), generation] {
      if (generation != self->generation_ || self->closed_) return;
      self->timed_out_ = true;
      error_code ignored;
      self->socket_.cancel(ignored);
    });
  }

  // Registry state, under the server's registry_mutex.
  bool counted = false;
  bool holds_descriptor = false;  // one of the process's DescriptorBudget
  bool listed = false;            // in `all`, at all_at
  std::list<std::weak_ptr<Connection>>::iterator all_at;
  std::optional<std::list<HttpServer::Impl::Idle>::iterator> idle_at;
  std::optional<std::list<HttpServer::Impl::Idle>::iterator> receiving_at;

 private:
  using Parser = bh::request_parser<bh::string_body>;

  // A new connection counts as a request on its way from its start (it
  // gives way as one); a kept-alive one waits idle.
  void wait_for_request(std::chrono::milliseconds patience, bool fresh = false) {
    if (buffer_.size() > 0) return begin_request();  // pipelined: already here
    if (buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();
    if (fresh)
      server_.mark_receiving(shared_from_this());
    else
      server_.mark_idle(shared_from_this());
    arm(patience);
    socket_.async_read_some(buffer_.prepare(kFirstRead), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->buffer_.commit(n);
      if (self->closed_ || (ec && n == 0)) return self->close();
      self->begin_request();
    });
  }

  // From the request's first byte on, one deadline for all of it.
  void begin_request() {
    // Pipelined requests too: a half-sent one after a whole one holds its place no better.
    server_.mark_receiving(shared_from_this());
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
    // One Host, as HTTP/1.1 requires: with two, a proxy and this server may
    // each take another one for the name the caller asked for.
    const std::size_t hosts = message.count(bh::field::host);
    if (hosts > 1 || (hosts == 0 && version_ >= 11)) return refuse(400);
    // The body is held whole before the handler runs: its declared length
    // (the cap of its path when it comes in chunks) is taken from the
    // budget before the parser makes room for it.
    const std::string_view target = view(message.target());
    const std::size_t body_cap = server_.body_limit_for(percent_decoded(target.substr(0, target.find('?'))));
    parser_->body_limit(static_cast<std::uint64_t>(body_cap));
    const boost::optional<std::uint64_t> length = parser_->content_length();
    if (length && *length > body_cap) return refuse(413);
    const std::size_t body = parser_->is_done() ? 0 : length ? static_cast<std::size_t>(*length) : body_cap;
    if (!server_.charge(buffer_.capacity() + body)) {
      ++server_.counts.bytes_held;
      return refuse(503, kRetryAfterSeconds);
    }
    charged_ = buffer_.capacity() + body;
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
    if (!server_.begin_handling(*this)) return close();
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
    req.local_port = local_port_;
    // Handled here, on this connection's loop: its answer goes out from this thread.
    HttpServer::Impl::Worker& worker = *worker_;
    ++worker.handling;
    Response res = server_.respond(req);
    --worker.handling;
    req = Request{};
    uncharge();
    send(std::move(res), false);
  }

  void refuse(int status, int retry_after = 0) {
    uncharge();
    parser_.reset();
    Response res;
    res.status = status;
    if (retry_after > 0) res.set_header("Retry-After", std::to_string(retry_after));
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

  // The deadline of what the connection waits for now. Setting one costs
  // no system call: the server's sweep looks at every connection's a few
  // times a second (see check_deadline).
  void arm(std::chrono::milliseconds after) {
    timed_out_ = false;
    deadline_ = (std::chrono::steady_clock::now() + after).time_since_epoch().count();
    ++generation_;
  }
  void disarm() {
    deadline_ = kNever;
    ++generation_;
  }
  void uncharge() {
    if (charged_ == 0) return;
    server_.held_bytes -= charged_;
    charged_ = 0;
  }

  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  HttpServer::Impl& server_;
  HttpServer::Impl::Worker* worker_;
  tcp::socket socket_;
  std::atomic<std::int64_t> deadline_{kNever};
  std::atomic<unsigned> generation_{0};
  std::string address_;
  int local_port_ = 0;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  bh::response<bh::string_body> reply_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool closed_ = false;
  bool timed_out_ = false;
  std::size_t drained_ = 0;
  std::size_t charged_ = 0;  // of the server's held_bytes
  std::array<char, 16 * 1024> scratch_{};
};

std::string address_text(const tcp::endpoint& peer) {
  net::ip::address address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

}  // namespace

void HttpServer::Impl::sweep() {
  sweep_timer.expires_after(kSweep);
  sweep_timer.async_wait([this](error_code ec) {
    if (ec) return;
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Looked at outside the lock: the last reference to a connection may
    // go here, and its end takes the lock.
    std::vector<std::shared_ptr<Connection>> open;
    {
      std::lock_guard lock(registry_mutex);
      open.reserve(all.size());
      for (const std::weak_ptr<Connection>& c : all)
        if (auto connection = c.lock()) open.push_back(std::move(connection));
    }
    for (const auto& connection : open) connection->check_deadline(now);
    open.clear();
    report();
    sweep();
  });
}

void HttpServer::Impl::report() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_report < kReportEvery) return;
  last_report = now;
  // Columns: the count, what it counts.
  const std::pair<std::uint64_t, const char*> kCounts[] = {
      {counts.full.exchange(0), "503 (all connections busy)"},
      {counts.address_full.exchange(0), "429 (the connections of one address busy)"},
      {counts.no_descriptor.exchange(0), "503 (no descriptor left)"},
      {counts.bytes_held.exchange(0), "503 (request bytes held at the budget)"},
      {counts.gave_way.exchange(0), "incomplete requests cut for a new connection"},
  };
  std::string line;
  for (const auto& [count, what] : kCounts)
    if (count > 0) line += (line.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  if (!line.empty() && limits.log)
    limits.log("ventarw: at the connection caps in the last " + std::to_string(kReportEvery.count()) + " s: " + line);
}

bool HttpServer::Impl::charge(std::size_t bytes) {
  std::size_t held = held_bytes.load();
  do {
    if (held + bytes > limits.max_bytes_held) return false;
  } while (!held_bytes.compare_exchange_weak(held, held + bytes));
  return true;
}

std::size_t HttpServer::Impl::body_limit_for(std::string_view path) const {
  for (const auto& [small, limit] : limits.small_bodies)
    if (small == path) return std::min(limit, limits.max_body);
  return limits.max_body;
}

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

HttpServer::Impl::Worker& HttpServer::Impl::pick_worker() {
  for (std::size_t tried = 0; tried < workers.size(); ++tried) {
    Worker& w = *workers[next_worker++ % workers.size()];
    if (w.handling == 0) return w;
  }
  return *workers[next_worker++ % workers.size()];
}

void HttpServer::Impl::accept() {
  Worker& worker = pick_worker();
  acceptor.async_accept(worker.io, [this, &worker](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    // Out of descriptors: the connection waiting first is answered and
    // dropped with the spare descriptor, so that its caller hears at once.
    if ((ec.value() == EMFILE || ec.value() == ENFILE) &&
        DescriptorBudget::process().shed(acceptor.native_handle(), turned_away_503)) {
      ++counts.no_descriptor;
      return accept();
    }
    if (ec) {
      accept_pause.expires_after(kAcceptPause);
      accept_pause.async_wait([this](error_code e) {
        if (!e) accept();
      });
      return;
    }
    take(std::move(socket), worker);
    accept();
  });
}

void HttpServer::Impl::take(tcp::socket socket, Worker& worker) {
  error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  auto connection = std::make_shared<Connection>(*this, worker, std::move(socket), address_text(peer));
  const Admission admission = admit(connection);
  if (admission != Admission::kIn && limits.turned_away != nullptr)
    limits.turned_away->fetch_add(1, std::memory_order_relaxed);
  net::post(connection->executor(), [this, connection, admission] {
    switch (admission) {
      case Admission::kIn:
        return connection->start();
      case Admission::kAddressFull:
        return connection->turn_away(turned_away_429);
      case Admission::kFull:
      case Admission::kNoDescriptor:
        return connection->turn_away(turned_away_503);
    }
  });
}

HttpServer::Impl::Admission HttpServer::Impl::admit(const std::shared_ptr<Connection>& c) {
  std::lock_guard lock(registry_mutex);
  const bool capped = !limits.uncapped || !limits.uncapped(c->address());
  if (capped && per_address[c->address()] >= limits.max_per_address && !evict(&c->address())) {
    ++counts.address_full;
    return Admission::kAddressFull;
  }
  if (total >= limits.max_connections && !evict(nullptr)) {
    ++counts.full;
    return Admission::kFull;
  }
  // The descriptor budget is the web's and the terminal lines' together:
  // a connection that gives way hands its descriptor back at once.
  DescriptorBudget& budget = DescriptorBudget::process();
  if (!budget.take() && !(evict(nullptr) && budget.take())) {
    ++counts.no_descriptor;
    return Admission::kNoDescriptor;
  }
  c->holds_descriptor = true;
  ++per_address[c->address()];
  ++total;
  c->counted = true;
  c->all_at = all.insert(all.end(), c);
  c->listed = true;
  // A request on its way from now on, before its loop has started it: a
  // connection let in is never out of reach of the giving way, however
  // far behind the loops are.
  c->receiving_at = receiving.insert(receiving.end(), Idle{c, c->address()});
  return Admission::kIn;
}

bool HttpServer::Impl::evict(const std::string* address) {
  // Idle connections first, oldest first; then the request that has been
  // on its way longest: near the cap a half-sent request cannot hold its
  // place against a new caller. At the cap in all, that request is one of
  // the address holding the most connections, so that a flood from a few
  // addresses cuts its own connections, not a caller's elsewhere.
  if (evict_from(idle, address)) return true;
  if (address == nullptr) {
    std::string most;
    std::size_t count = 0;
    for (const auto& [from, n] : per_address)
      if (n > count) {
        most = from;
        count = n;
      }
    if (count > 0 && evict_from(receiving, &most)) return true;
  }
  return evict_from(receiving, address);
}

bool HttpServer::Impl::evict_from(std::list<Idle>& from, const std::string* address) {
  for (auto it = from.begin(); it != from.end();) {
    if (address != nullptr && it->address != *address) {
      ++it;
      continue;
    }
    std::shared_ptr<Connection> victim = it->connection.lock();
    if (!victim) {
      it = from.erase(it);
      continue;
    }
    if (&from == &receiving) ++counts.gave_way;
    release(*victim);
    // The reference goes with the close: its loop may end the connection
    // before this returns, and the end takes this lock.
    const net::any_io_executor on = victim->executor();
    net::post(on, [gone = std::move(victim)] { gone->close(); });
    return true;
  }
  return false;
}

void HttpServer::Impl::release(Connection& c) {
  if (c.idle_at) {
    idle.erase(*c.idle_at);
    c.idle_at.reset();
  }
  if (c.receiving_at) {
    receiving.erase(*c.receiving_at);
    c.receiving_at.reset();
  }
  if (c.holds_descriptor) {
    c.holds_descriptor = false;
    DescriptorBudget::process().give_back();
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

void HttpServer::Impl::mark_receiving(const std::shared_ptr<Connection>& c) {
  std::lock_guard lock(registry_mutex);
  if (c->idle_at) {
    idle.erase(*c->idle_at);
    c->idle_at.reset();
  }
  if (c->counted && !c->receiving_at) c->receiving_at = receiving.insert(receiving.end(), Idle{c, c->address()});
}

bool HttpServer::Impl::begin_handling(Connection& c) {
  std::lock_guard lock(registry_mutex);
  if (c.receiving_at) {
    receiving.erase(*c.receiving_at);
    c.receiving_at.reset();
  }
  return c.counted;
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
  for (unsigned i = 0; i < std::max(1u, limits.handler_threads); ++i)
    impl_->workers.push_back(std::make_unique<Impl::Worker>());
  impl_->turned_away_429 = impl_->canned(429);
  impl_->turned_away_503 = impl_->canned(503);
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::take_descriptors() {
  // Each connection is a descriptor: take what the system allows, and keep
  // the connection cap within the budget, the host's reserve kept apart.
  // A loop makes its descriptors (its poll set, its wake-up, its timer) at
  // its first socket: made here, they are counted before the budget is set.
  for (const auto& worker : impl_->workers) {
    tcp::socket probe(worker->io);
    error_code ignored;
    probe.open(tcp::v4(), ignored);
  }
  DescriptorBudget& budget = DescriptorBudget::process();
  budget.prepare();
  impl_->limits.max_connections = std::min(impl_->limits.max_connections, budget.capacity());
}

std::uint16_t HttpServer::adopt(int fd) {
  take_descriptors();
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  const tcp protocol = address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4();
  error_code ec;
  impl_->acceptor.assign(protocol, fd, ec);
  if (ec) return 0;
  return impl_->acceptor.local_endpoint(ec).port();
}

std::uint16_t HttpServer::bind(const std::string& host, std::uint16_t port) {
  take_descriptors();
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
  using Guard = net::executor_work_guard<net::io_context::executor_type>;
  std::vector<Guard> work;
  work.push_back(net::make_work_guard(s.io));
  for (const auto& w : s.workers) work.push_back(net::make_work_guard(w->io));
  // Winding down, however run() ends: no more connections, each loop ends
  // after the handler at work on it (what that waits on is still there),
  // then every socket closes with nothing else running.
  struct WindDown {
    Impl& s;
    std::vector<std::thread>& loops;
    std::vector<Guard>& work;
    ~WindDown() {
      work.clear();
      s.io.stop();
      for (const auto& w : s.workers) w->io.stop();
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
  net::post(s.io, [&s] {
    s.accept();
    s.sweep();
  });
  const auto loop = [](net::io_context& io) {
    // A handler that throws loses its own connection, not the loop.
    for (;;) {
      try {
        io.run();
        return;
      } catch (...) {
      }
    }
  };
  loops.emplace_back(loop, std::ref(s.io));
  for (const auto& w : s.workers) loops.emplace_back(loop, std::ref(w->io));
  std::unique_lock lock(s.stop_mutex);
  s.stop_wake.wait(lock, [&s] { return s.stopping; });
}

void HttpServer::stop() {
  {
    std::lock_guard lock(impl_->stop_mutex);
    impl_->stopping = true;
    impl_->stopped = true;
  }
  impl_->stop_wake.notify_all();
}

}  // namespace ventarw::web::http
