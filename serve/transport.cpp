#include "serve/transport.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "serve/connection.h"
#include "serve/public_access.h"
#include "serve/request_framing.h"
#include "serve/tls_files.h"

// httplib has no public way to answer a request read elsewhere: the transport takes each accepted
// socket from its accept loop by overriding Server::process_and_close_socket (private) and has
// its requests read and routed by Server::process_request (protected). Both are as this version
// has them; another may change them without a word.
static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
              "serve/transport.cpp overrides cpp-httplib's Server::process_and_close_socket and calls its "
              "Server::process_request, which are no part of its public interface, as cpp-httplib 0.11.4 has "
              "them: check both against this version's httplib.h, then name it here");

namespace sumforge {
namespace {

using Clock = TransportClock;

// A request head past this, with no end in sight, is no browser's.
constexpr std::size_t kMostHeadBytes = 16 * 1024;
// A body up to this is waited for whole, so that httplib can refuse one over the server's bound
// after reading it, and the browser sees the refusal rather than a reset connection.
constexpr std::size_t kMostWaitedBodyBytes = 64 * 1024;
// What is read of a connection ahead of the request answered: a head and a form's body.
constexpr std::size_t kWaitedBytes = kMostHeadBytes + kMostWaitedBodyBytes;
// An upload waited for whole has this many times a request's time to arrive.
constexpr int kUploadTimeFactor = 12;
// What a stop leaves the workers to finish the answers under way.
constexpr std::chrono::milliseconds kStopGrace{1000};
constexpr std::size_t kMostRequestsPerConnection = 100;
// One worker for each processor, within these: the service's unit bounds its threads (TasksMax=).
constexpr unsigned kFewestWorkers = 8;
constexpr unsigned kMostWorkers = 64;
// How long a connection whose last answer is sent has to close after it, its further bytes dropped.
constexpr std::chrono::seconds kClosingTime{2};

using ConnectionPointer = std::unique_ptr<Connection>;

// Answers the connection's refused head, as far as the client takes the answer.
void refuse(httplib::Stream& stream, const Connection& connection) {
  const std::string answer = refusal_answer(connection.refusal);
  for (std::string_view left = answer; !left.empty();) {
    const ssize_t written = stream.write(left.data(), left.size());
    if (written <= 0) return;
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

// httplib's Server or SSLServer, which hands each accepted socket to the reception, and answers
// the requests that the workers give it.
template <class Base>
class FrontServer final : public Base {
 public:
  template <class... Arguments>
  explicit FrontServer(std::function<void(socket_t)> admit, Arguments&&... arguments)
      : Base(std::forward<Arguments>(arguments)...), admit_(std::move(admit)) {}

  // Makes httplib's protected process_request() callable for the workers. The callback runs once
  // the head is parsed and before a handler sees the request, which is the moment to set the TLS
  // session and drop immodest ranges.
  bool answer(httplib::Stream& stream, bool close_after, bool& closed, SSL* ssl) {
    return this->process_request(stream, close_after, closed, [ssl](httplib::Request& request) {
      request.ssl = ssl;
      if (!ranges_are_modest(request.ranges)) request.ranges.clear();
    });
  }

 private:
  // Replaces httplib's own serving of an accepted socket. Despite the name nothing is closed here:
  // the socket now belongs to the transport.
  bool process_and_close_socket(socket_t socket) override {
    admit_(socket);
    return true;
  }

  std::function<void(socket_t)> admit_;
};

// The task queue of httplib's accept loop: each task hands a socket to the reception at once; the
// queue's shutdown, as the accept loop ends, is the transport's.
class HandOver final : public httplib::TaskQueue {
 public:
  // httplib asks for its task queue as the accept loop begins, so start() has the threads running
  // before the first socket comes. The tasks run on the accept thread itself and have to be short.
  HandOver(std::function<void()> start, std::function<void()> end) : end_(std::move(end)) { start(); }
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override { end_(); }

 private:
  std::function<void()> end_;
};

}  // namespace

struct Transport::Impl {
  Impl(const ServerLimits& limits, const std::optional<TlsFiles>& tls, const std::optional<std::string>& proxy,
       std::ostream& errors);
  ~Impl() {
    if (wake >= 0) close(wake);
  }

  void admit(socket_t socket);
  void start();
  void end();
  void receive();
  void work();
  // Reads what the connection has for us; false when it is to be closed.
  bool advance(Connection& connection);
  void take_in(int socket, std::vector<ConnectionPointer>& waiting);
  // Whether the connection waits for a request that has not arrived whole: not one kept alive with
  // nothing yet of its next request, nor one being closed.
  bool awaits_request(const Connection& connection) const;
  // How long the connection's request has to arrive whole: an upload, some megabytes, has
  // longer than a form.
  Clock::duration arrival_time(const Connection& connection) const {
    return connection.read_bound > kWaitedBytes ? limits.request_time * kUploadTimeFactor : limits.request_time;
  }
  // What has arrived of the connection's request, an upload bound as such.
  RequestArrival arrival_of(const Connection& connection) const {
    return request_arrival(connection.unread(), kMostHeadBytes, std::max(limits.max_body_bytes, kMostWaitedBodyBytes),
                           kUploadPaths, limits.max_upload_bytes);
  }
  std::size_t awaited_of(const std::string& address, const std::vector<ConnectionPointer>& waiting) const;
  void answer(ConnectionPointer connection);
  void wake_reception();

  const ServerLimits limits;
  // The reverse proxy's address: every client comes through it, so only the bound of all
  // connections holds for it.
  const std::optional<std::string> proxy;
  std::unique_ptr<httplib::Server> server;
  // The two kinds of FrontServer share no base with an answer() method, so the call is kept as a
  // function. It points to the object that `server` owns.
  std::function<bool(httplib::Stream&, bool, bool&, SSL*)> answer_request;
  SSL_CTX* ssl_context = nullptr;  // the SSLServer's, with TLS
  std::optional<HostNames> host_names;
  int listening_socket = -1;
  int wake = -1;
  Census census;

  std::mutex mutex;  // guards what follows
  std::vector<int> arrived;
  std::vector<ConnectionPointer> returned;
  std::deque<ConnectionPointer> ready;
  std::condition_variable ready_changed;
  bool stopping = false;
  // Atomic because a worker reads it in the middle of a write without the mutex. The latest time
  // there is stands for no stop.
  std::atomic<Clock::rep> stop_deadline{Clock::time_point::max().time_since_epoch().count()};

  std::thread reception;
  std::vector<std::thread> workers;

  // Settles only whether run() or stop() came first; the connections have a mutex of their own.
  std::mutex run_mutex;
  bool stop_requested = false;
  bool run_started = false;
  std::atomic<bool> run_ended{false};
};

Transport::Impl::Impl(const ServerLimits& limits, const std::optional<TlsFiles>& tls,
                      const std::optional<std::string>& proxy, std::ostream& errors)
    : limits(limits), proxy(proxy), wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  auto admit = [this](socket_t socket) { this->admit(socket); };
  if (tls) {
    std::string refusal;
    auto setup = [&](SSL_CTX& context) {
      SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
      SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
      SSL_CTX_set_mode(&context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
      TlsLoading loading = use_tls_files(context, *tls);
      refusal = std::move(loading.refusal);
      for (const std::string& warning : loading.warnings) errors << "sumforge serve: warning: " << warning << std::endl;
      return refusal.empty();
    };
    auto front = std::make_unique<FrontServer<httplib::SSLServer>>(admit, std::function<bool(SSL_CTX&)>(setup));
    if (!front->is_valid()) throw TlsRefused(refusal.empty() ? "TLS: " + openssl_reason() : refusal);
    ssl_context = front->ssl_context();
    answer_request = [raw = front.get()](httplib::Stream& stream, bool close_after, bool& closed, SSL* ssl) {
      return raw->answer(stream, close_after, closed, ssl);
    };
    server = std::move(front);
  } else {
    auto front = std::make_unique<FrontServer<httplib::Server>>(admit);
    answer_request = [raw = front.get()](httplib::Stream& stream, bool close_after, bool& closed, SSL* ssl) {
      return raw->answer(stream, close_after, closed, ssl);
    };
    server = std::move(front);
  }
  // Without httplib's default options, which let a second server listen on the same port
  // (SO_REUSEPORT) and share its connections; SO_REUSEADDR only lets a restart have the port at once.
  server->set_socket_options([this](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_socket = socket;
  });
  // The Keep-Alive header of each answer says what the transport does.
  server->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.request_time).count());
  server->set_keep_alive_max_count(kMostRequestsPerConnection);
  // httplib writes an answer's head and body apart: with Nagle's algorithm the body would wait for
  // the client's delayed acknowledgement of the head, some 40 ms.
  server->set_tcp_nodelay(true);
  server->new_task_queue = [this] { return new HandOver([this] { start(); }, [this] { end(); }); };
}

void Transport::Impl::wake_reception() {
  const std::uint64_t one = 1;
  // An eventfd adds up what is written, so several wakes before the next read become one. A write
  // that fails because the counter is full loses nothing, as a wake is then pending already.
  [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
}

// Runs on the accept loop's thread. The socket either goes into `arrived`, marked by setting the
// local copy to -1, or is closed here because a stop has begun, so exactly one side owns it.
void Transport::Impl::admit(socket_t socket) {
  {
    std::lock_guard lock(mutex);
    if (!stopping) {
      arrived.push_back(socket);
      socket = -1;
    }
  }
  if (socket >= 0) {
    close(socket);
  } else {
    wake_reception();
  }
}

void Transport::Impl::start() {
  reception = std::thread([this] { receive(); });
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), kFewestWorkers, kMostWorkers);
  for (unsigned i = 0; i < count; ++i) workers.emplace_back([this] { work(); });
}

// Ends the threads before it touches what they share. The flag and the deadline are set under the
// mutex, so a worker about to wait cannot miss them. The reception is joined first, then the
// workers, which still answer what is queued until the deadline.
void Transport::Impl::end() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
    stop_deadline = (Clock::now() + kStopGrace).time_since_epoch().count();
  }
  wake_reception();
  ready_changed.notify_all();
  reception.join();
  for (std::thread& worker : workers) worker.join();
  workers.clear();
  std::lock_guard lock(mutex);
  // These sockets never became Connections, so nothing else would close them; those in `returned`
  // close themselves as they are destroyed.
  for (int socket : arrived) close(socket);
  arrived.clear();
  returned.clear();
}

bool Transport::Impl::awaits_request(const Connection& connection) const {
  if (connection.closing || (connection.requests > 0 && connection.unread().empty())) return false;
  return arrival_of(connection).state == Arrival::kIncomplete;
}

std::size_t Transport::Impl::awaited_of(const std::string& address,
                                        const std::vector<ConnectionPointer>& waiting) const {
  return static_cast<std::size_t>(std::count_if(waiting.begin(), waiting.end(), [&](const ConnectionPointer& connection) {
    return connection->peer == address && awaits_request(*connection);
  }));
}

void Transport::Impl::take_in(int socket, std::vector<ConnectionPointer>& waiting) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    close(socket);
    return;
  }
  const std::string address = address_text(peer);
  // Room for the newcomer: the longest waiting connection of all, or of its address's awaiting a
  // request, makes it.
  auto make_room = [&](auto&& may_go) {
    auto oldest = waiting.end();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if (may_go(**it) && (oldest == waiting.end() || (*it)->waiting_since < (*oldest)->waiting_since)) oldest = it;
    }
    if (oldest == waiting.end()) return false;
    waiting.erase(oldest);
    return true;
  };
  // The bound of an address counts only the requests it has on their way, so that a school behind
  // one address keeps a connection for each of its browsers between their requests; those kept
  // alive are bound by the bound of all.
  const bool from_proxy = proxy && same_address(address, *proxy);
  if (!from_proxy && awaited_of(address, waiting) >= limits.connections_per_address) {
    // Requests may have come whole since these sockets were last read, such as those of a burst of
    // connections taken in together: read them first.
    std::erase_if(waiting, [&](ConnectionPointer& connection) {
      return connection->peer == address && awaits_request(*connection) && !advance(*connection);
    });
    if (awaited_of(address, waiting) >= limits.connections_per_address &&
        !make_room([&](const Connection& connection) { return connection.peer == address && awaits_request(connection); })) {
      close(socket);
      return;
    }
  }
  if (census.total() >= limits.connections && !make_room([](const Connection&) { return true; })) {
    close(socket);
    return;
  }
  auto connection = std::make_unique<Connection>(socket, peer, census);
  connection->read_bound = kWaitedBytes;
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
  if (ssl_context != nullptr) {
    connection->ssl = SSL_new(ssl_context);
    if (connection->ssl == nullptr || SSL_set_fd(connection->ssl, socket) != 1) {
      ERR_clear_error();
      return;
    }
  }
  connection->waiting_since = Clock::now();
  waiting.push_back(std::move(connection));
}

bool Transport::Impl::advance(Connection& connection) {
  if (connection.ssl != nullptr && !connection.handshaken) {
    ERR_clear_error();
    const int accepted = SSL_accept(connection.ssl);
    if (accepted != 1) {
      const int error = SSL_get_error(connection.ssl, accepted);
      ERR_clear_error();
      if (error == SSL_ERROR_WANT_READ) {
        connection.wanted = POLLIN;
        return true;
      }
      if (error == SSL_ERROR_WANT_WRITE) {
        connection.wanted = POLLOUT;
        return true;
      }
      return false;
    }
    connection.handshaken = true;
  }
  connection.wanted = POLLIN;
  std::array<char, 16 * 1024> buffer;
  if (connection.closing) {
    // Under TLS too its records are dropped as they come, undeciphered.
    for (std::size_t dropped = 0; dropped < kMostHeadBytes + kMostWaitedBodyBytes;) {
      const ssize_t count = recv(connection.socket, buffer.data(), buffer.size(), 0);
      if (count > 0) {
        dropped += static_cast<std::size_t>(count);
      } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return false;
      } else if (errno != EINTR) {
        return true;
      }
    }
    return true;
  }
  while (connection.unread().size() < connection.read_bound) {
    if (connection.ssl != nullptr) {
      ERR_clear_error();
      const int count = SSL_read(connection.ssl, buffer.data(), static_cast<int>(buffer.size()));
      if (count > 0) {
        connection.received.append(buffer.data(), static_cast<std::size_t>(count));
        continue;
      }
      const int error = SSL_get_error(connection.ssl, count);
      ERR_clear_error();
      if (error == SSL_ERROR_WANT_READ) return true;
      if (error == SSL_ERROR_WANT_WRITE) {
        connection.wanted = POLLOUT;
        return true;
      }
      return false;
    }
    const ssize_t count = recv(connection.socket, buffer.data(), buffer.size(), 0);
    if (count > 0) {
      connection.received.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

void Transport::Impl::receive() {
  std::vector<ConnectionPointer> waiting;
  std::vector<pollfd> polled;
  for (;;) {
    // Those whose request has come whole, or whose head is refused, go to the workers; those out
    // of time are closed.
    const Clock::time_point now = Clock::now();
    std::vector<ConnectionPointer> still_waiting;
    std::vector<ConnectionPointer> whole;
    for (ConnectionPointer& connection : waiting) {
      if (connection->closing) {
        if (now - connection->waiting_since < kClosingTime) still_waiting.push_back(std::move(connection));
        continue;
      }
      RequestArrival arrival = arrival_of(*connection);
      if (arrival.state == Arrival::kIncomplete && arrival.awaited > connection->read_bound) {
        // An upload is read whole, a few at a time: the others are answered unread. Those looked at
        // already have left `waiting` (moved out, null there) for `still_waiting` or the workers.
        const auto large = [](const ConnectionPointer& other) { return other && other->read_bound > kWaitedBytes; };
        const auto uploads = std::count_if(waiting.begin(), waiting.end(), large) +
                             std::count_if(still_waiting.begin(), still_waiting.end(), large);
        if (static_cast<std::size_t>(uploads) < limits.uploads_awaited) {
          connection->read_bound = arrival.awaited;
        } else {
          arrival = request_arrival(connection->unread(), kMostHeadBytes,
                                    std::max(limits.max_body_bytes, kMostWaitedBodyBytes));
        }
      }
      if (arrival.state == Arrival::kWhole || arrival.state == Arrival::kHeadOnly) {
        connection->request_end = connection->taken + arrival.length;
        connection->request_framed = arrival.state == Arrival::kWhole;
        whole.push_back(std::move(connection));
      } else if (arrival.state == Arrival::kTooLarge || arrival.state == Arrival::kMalformed) {
        connection->refusal = arrival.state == Arrival::kTooLarge ? 431 : 400;
        whole.push_back(std::move(connection));
      } else if (now - connection->waiting_since < arrival_time(*connection)) {
        still_waiting.push_back(std::move(connection));
      }
    }
    waiting.swap(still_waiting);
    still_waiting.clear();
    if (!whole.empty()) {
      {
        std::lock_guard lock(mutex);
        for (ConnectionPointer& connection : whole) ready.push_back(std::move(connection));
      }
      ready_changed.notify_all();
    }

    polled.assign(1, pollfd{wake, POLLIN, 0});
    Clock::time_point next_deadline = Clock::time_point::max();
    for (const ConnectionPointer& connection : waiting) {
      polled.push_back(pollfd{connection->socket, connection->wanted, 0});
      const Clock::duration allowed = connection->closing ? Clock::duration(kClosingTime) : arrival_time(*connection);
      next_deadline = std::min(next_deadline, connection->waiting_since + allowed);
    }
    int timeout = -1;
    if (next_deadline != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) continue;

    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (polled[i + 1].revents == 0 || advance(*waiting[i])) still_waiting.push_back(std::move(waiting[i]));
    }
    waiting.swap(still_waiting);

    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t drained = ::read(wake, &wakes, sizeof wakes);
    std::vector<int> new_sockets;
    std::vector<ConnectionPointer> back;
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      new_sockets.swap(arrived);
      back.swap(returned);
    }
    for (ConnectionPointer& connection : back) {
      connection->waiting_since = Clock::now();
      waiting.push_back(std::move(connection));
    }
    for (int socket : new_sockets) take_in(socket, waiting);
  }
}

void Transport::Impl::work() {
  for (;;) {
    ConnectionPointer connection;
    {
      std::unique_lock lock(mutex);
      // A stop does not empty the queue: a worker leaves only once nothing is ready, so requests
      // received before the stop still reach answer().
      ready_changed.wait(lock, [&] { return !ready.empty() || stopping; });
      if (ready.empty()) return;
      connection = std::move(ready.front());
      ready.pop_front();
    }
    answer(std::move(connection));
  }
}

void Transport::Impl::answer(ConnectionPointer connection) {
  bool stopped = false;
  {
    std::lock_guard lock(mutex);
    stopped = stopping;
  }
  if (stopped && Clock::now().time_since_epoch().count() >= stop_deadline) return;
  ConnectionStream stream(*connection, stop_deadline);
  if (connection->refusal != 0) {
    refuse(stream, *connection);
    connection->shut_writing();
  } else {
    const bool close_after =
        stopped || !connection->request_framed || ++connection->requests >= kMostRequestsPerConnection;
    bool closed = false;
    const bool answered = answer_request(stream, close_after, closed, connection->ssl);
    if (!answered) return;
    if (!connection->request_framed) {
      // Its body, too large to wait for, is still on its way.
      connection->shut_writing();
    } else if (closed || close_after || connection->taken != connection->request_end) {
      // A request that the handler answered without reading its whole body leaves bytes that are
      // no request of their own: the connection ends.
      return;
    } else {
      connection->received.erase(0, connection->taken);
      connection->taken = 0;
      connection->request_end = 0;
      connection->read_bound = kWaitedBytes;
    }
  }
  std::lock_guard lock(mutex);
  if (stopping) return;
  returned.push_back(std::move(connection));
  wake_reception();
}

Transport::Transport(const ServerLimits& limits, const std::optional<TlsFiles>& tls,
                     const std::optional<std::string>& proxy, std::ostream& errors)
    : impl_(std::make_unique<Impl>(limits, tls, proxy, errors)) {}

Transport::~Transport() = default;

httplib::Server& Transport::http() { return *impl_->server; }

bool Transport::tls() const { return impl_->ssl_context != nullptr; }

std::optional<int> Transport::bind(const ListenAddress& address) {
  // Cleared so that an older value is not taken for the outcome of this attempt.
  errno = 0;
  std::optional<int> port;
  if (address.port == 0) {
    // httplib returns the port the system chose, or a negative number on failure.
    const int bound = impl_->server->bind_to_any_port(address.host);
    if (bound > 0) port = bound;
  } else if (impl_->server->bind_to_port(address.host, address.port)) {
    port = address.port;
  }
  if (!port) return std::nullopt;
  // httplib listens with a backlog of 5: a burst of more connections than that, such as a class
  // opening the page at once, would wait a second for the SYN to be sent again. Listening again
  // sets the system's longest queue.
  ::listen(impl_->listening_socket, SOMAXCONN);
  // The names are built only now because they need the real port, which for port 0 is known only
  // after binding.
  impl_->host_names.emplace(ListenAddress{address.host, *port}, tls());
  return port;
}

// Blocks until the server stops. A stop that came first makes it return true without serving.
bool Transport::run() {
  {
    std::lock_guard lock(impl_->run_mutex);
    if (impl_->stop_requested) return true;
    impl_->run_started = true;
  }
  const bool served = impl_->server->listen_after_bind();
  // Set on failure as well, which releases a stop() that is waiting for the loop to start.
  impl_->run_ended = true;
  return served;
}

void Transport::stop() {
  {
    std::lock_guard lock(impl_->run_mutex);
    impl_->stop_requested = true;
    // A later run() will find stop_requested and not begin, so there is nothing to wait for.
    if (!impl_->run_started) return;
  }
  // httplib's stop() acts on a running accept loop only: wait for run() to have started it (or to
  // have ended without it).
  while (!impl_->server->is_running() && !impl_->run_ended) std::this_thread::yield();
  impl_->server->stop();
}

// Gives the status to refuse with, or nothing if the request may go on: 400 for a missing or
// repeated Host, 421 for a name or port that is not this server's. Before bind() there are no
// names, and every host gets 421.
std::optional<int> Transport::host_refusal(const httplib::Request& request) const {
  if (!request.has_header("Host") || request.get_header_value_count("Host") != 1) return 400;
  if (!impl_->host_names) return 421;
  return impl_->host_names->accepts(request.get_header_value("Host"), request.local_addr) ? std::nullopt
                                                                                          : std::optional<int>(421);
}

}  // namespace sumforge
