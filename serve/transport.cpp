/*
 * Keeps slow and idle clients away from the threads that answer. httplib's accept loop passes each
 * socket through admit() to one reception thread, receive(), which polls and reads until
 * request_arrival() finds a request to answer. The ready queue takes it to a worker, where
 * answer() lets httplib parse and reply; a connection fit for more goes back to the reception.
 * Each connection has one owner at a time and changes hands under a mutex, so its fields need no
 * lock. The rest decides which Host names and addresses count as this server's. bind() must come
 * before run(); stop() may come before or during it.
 */
#include "serve/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/ascii_case.h"

namespace sumforge {
namespace {

using Clock = std::chrono::steady_clock;

// A request for more ranges than this is answered as if it had asked for none.
constexpr std::size_t kMostRanges = 8;
// A request head past this, with no end in sight, is no browser's.
constexpr std::size_t kMostHeadBytes = 16 * 1024;
// A body up to this is waited for whole, so that httplib can refuse one over the server's bound
// after reading it, and the browser sees the refusal rather than a reset connection.
constexpr std::size_t kMostWaitedBodyBytes = 64 * 1024;
// A worker's write that makes no progress for this long ends its connection.
constexpr std::chrono::seconds kWriteTime{5};
// What a stop leaves the workers to finish the answers under way.
constexpr std::chrono::milliseconds kStopGrace{1000};
// Counted in answer(), where the hundredth request is the last one of its connection.
constexpr std::size_t kMostRequestsPerConnection = 100;

// An address as text, IPv4 ones that came through an IPv6 socket as IPv4.
std::string address_text(const sockaddr_storage& address) {
  // Stays empty for any other address family.
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const in6_addr& in6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    // Bytes 12 to 15 of a mapped address hold the IPv4 one. Writing it the IPv4 way makes a client
    // count as the same address in the census whichever kind of socket it came through.
    if (IN6_IS_ADDR_V4MAPPED(&in6)) {
      inet_ntop(AF_INET, &in6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &in6, text, sizeof text);
    }
  }
  return text;
}

int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The first of OpenSSL's errors, which says what it found: "no start line", "key values mismatch".
std::string openssl_reason() {
  // Peeking gives the oldest error of this thread's queue. Clearing the queue afterwards keeps
  // leftovers from misleading a later SSL_get_error().
  const unsigned long code = ERR_peek_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "no reason given";
}

// How many connections each address has open, waiting or being answered.
class Census {
 public:
  std::size_t of(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto found = per_address_.find(address);
    return found == per_address_.end() ? 0 : found->second;
  }
  std::size_t total() {
    std::lock_guard lock(mutex_);
    return total_;
  }
  // Connection's constructor and destructor call add() and remove(), which keeps the two in pairs.
  // Connections are made on the reception thread but may end on a worker, hence the lock.
  void add(const std::string& address) {
    std::lock_guard lock(mutex_);
    ++per_address_[address];
    ++total_;
  }
  void remove(const std::string& address) {
    std::lock_guard lock(mutex_);
    // An address with nothing open is erased, so the map does not grow with every client ever
    // seen.
    if (--per_address_[address] == 0) per_address_.erase(address);
    --total_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::size_t> per_address_;
  std::size_t total_ = 0;
};

// One client's connection, from its acceptance to its close.
struct Connection {
  // Takes over the socket: from here on only the destructor closes it, and the address stays in
  // the census until then.
  Connection(int socket, const sockaddr_storage& peer, Census& census)
      : socket(socket), peer(address_text(peer)), peer_port(port_of(peer)), census(census) {
    // Written with this-> because plain `peer` is the parameter, a socket address and not its
    // text.
    census.add(this->peer);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
      local_address = address_text(local);
      local_port = port_of(local);
    }
  }
  ~Connection() {
    if (ssl != nullptr) {
      // close_notify if the socket takes it now; a client gone away is no reason to wait.
      ERR_clear_error();
      // SSL_shutdown() writes to the socket, so the TLS part has to be ended before the socket is
      // closed.
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ERR_clear_error();
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    census.remove(peer);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The bytes received and not yet taken by httplib.
  std::string_view unread() const { return std::string_view(received).substr(taken); }

  const int socket;
  const std::string peer;
  const int peer_port;
  std::string local_address;
  int local_port = -1;
  Census& census;
  SSL* ssl = nullptr;
  bool handshaken = false;
  // Up to `taken` the bytes have gone to httplib, from there to `request_end` they belong to the
  // present request, and what follows may be the start of the next one, sent early.
  std::string received;
  std::size_t taken = 0;
  std::size_t request_end = 0;  // of the request being answered, in `received`
  bool request_framed = false;  // its length is known, so that the next one may follow
  // Set at acceptance and again when a worker gives the connection back, but not when bytes
  // arrive. A client that sends its request in drips therefore still runs out of time.
  Clock::time_point waiting_since;
  // What poll() is to watch for. It is POLLOUT only while TLS has to write before it can go on.
  short wanted = POLLIN;
  std::size_t requests = 0;
};

using ConnectionPointer = std::unique_ptr<Connection>;

// The request that the reception read whole, as httplib reads it; and the answer, written with
// poll() so that a client that does not read is dropped after kWriteTime without progress, or at
// the stop's deadline.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const std::atomic<Clock::rep>& stop_deadline)
      : connection_(connection), stop_deadline_(stop_deadline) {}

  bool is_readable() const override { return connection_.taken < connection_.request_end; }
  bool is_writable() const override { return true; }

  // Serves only bytes already received and never touches the socket. At request_end it returns 0,
  // which httplib takes as the end of input, so a handler cannot read into the next request or
  // wait for a slow client.
  ssize_t read(char* data, std::size_t size) override {
    const std::size_t left = connection_.request_end - std::min(connection_.taken, connection_.request_end);
    const std::size_t count = std::min(size, left);
    std::memcpy(data, connection_.received.data() + connection_.taken, count);
    connection_.taken += count;
    return static_cast<ssize_t>(count);
  }

  // Returns as soon as some bytes are accepted, perhaps fewer than `size`; httplib calls again
  // with the rest. The time limit thus applies to each step and not to the whole answer, and a
  // large file may take longer than kWriteTime.
  ssize_t write(const char* data, std::size_t size) override {
    if (size == 0) return 0;
    Clock::time_point give_up = Clock::now() + kWriteTime;
    for (;;) {
      short wait_for = POLLOUT;
      if (connection_.ssl != nullptr) {
        ERR_clear_error();
        // SSL_write() takes its length as an int, so a larger size is cut to 1 << 30 to fit.
        const int written = SSL_write(connection_.ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (written > 0) return written;
        const int error = SSL_get_error(connection_.ssl, written);
        // TLS may have to read from the client before it can write, so the wait below is then for
        // input.
        if (error == SSL_ERROR_WANT_READ) {
          wait_for = POLLIN;
        } else if (error != SSL_ERROR_WANT_WRITE) {
          return -1;
        }
      } else {
        // Without MSG_NOSIGNAL, writing to a client that has gone away would raise SIGPIPE, which
        // by default ends the process.
        const ssize_t written = send(connection_.socket, data, size, MSG_NOSIGNAL);
        if (written >= 0) return written;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
      // Until end() sets it, stop_deadline_ is the latest time there is, and give_up alone
      // decides.
      const Clock::time_point deadline = std::min(give_up, Clock::time_point(Clock::duration(stop_deadline_.load())));
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return -1;
      pollfd polled{connection_.socket, wait_for, 0};
      const int ready = poll(&polled, 1, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return -1;
      // A socket that becomes ready counts as progress and starts the time again. After a timeout
      // the loop tries the write once more and then finds no time left.
      if (ready > 0) give_up = Clock::now() + kWriteTime;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.peer;
    port = connection_.peer_port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.local_address;
    port = connection_.local_port;
  }
  socket_t socket() const override { return connection_.socket; }

 private:
  Connection& connection_;
  const std::atomic<Clock::rep>& stop_deadline_;
};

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

// Accepts up to kMostRanges ranges in rising order without overlap: 0-99 with 200-299 passes, but
// 0-99 with 50-149 fails, because 50 is below the next free byte, 100. A single range passes in
// any form.
bool ranges_are_modest(const httplib::Ranges& ranges) {
  if (ranges.size() <= 1) return true;
  if (ranges.size() > kMostRanges) return false;
  ssize_t next_free = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto [first, last] = ranges[i];
    // A suffix (-N) is only known apart from the others once the length is known; an open one
    // (N-) only last.
    if (first < 0 || first < next_free) return false;
    if (last < 0) return i + 1 == ranges.size();
    next_free = last + 1;
  }
  return true;
}

// Judges how much of a request has come, without taking any of it. With a head of 100 bytes and a
// Content-Length of 20, 119 bytes are incomplete, while 120 or more give kWhole with length 120.
// kHeadOnly means that the body's length is unclear or over the bound, and its length covers the
// head alone.
RequestArrival request_arrival(std::string_view received, std::size_t most_head_bytes, std::size_t most_body_bytes) {
  const std::size_t head_end = received.find("\r\n\r\n");
  // A head that ends past the bound is too large as well: the bytes received then already exceed
  // the bound, so the size test below says so.
  if (head_end == std::string_view::npos || head_end + 4 > most_head_bytes) {
    return {received.size() >= most_head_bytes ? Arrival::kTooLarge : Arrival::kIncomplete, 0};
  }
  const std::size_t head_length = head_end + 4;
  // Without a length header the body is empty; nullopt stands for a length that cannot be told.
  std::optional<std::size_t> body_length = 0;
  bool length_given = false;
  // Skips the request line. If no header follows it, line_start is already past head_end and the
  // loop does not run.
  std::size_t line_start = received.find("\r\n") + 2;
  while (line_start < head_end) {
    const std::size_t line_end = received.find("\r\n", line_start);
    const std::string line = ascii_lowered(received.substr(line_start, line_end - line_start));
    line_start = line_end + 2;
    // A Transfer-Encoding overrides a Content-Length before or after it. The request goes on as
    // kHeadOnly, and answer() closes its connection, so no byte of the body is taken for a next
    // request.
    if (line.starts_with("transfer-encoding:")) {
      body_length = std::nullopt;
      break;
    }
    if (!line.starts_with("content-length:")) continue;
    // 15 is the length of "content-length:".
    std::string_view value = std::string_view(line).substr(15);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    std::size_t length = 0;
    const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), length);
    // The value must be digits to its end: an empty one, a sign, trailing letters or a number too
    // large for size_t make the length unclear. So does a second Content-Length, even an equal
    // one.
    if (fault != std::errc() || end != value.data() + value.size() || length_given) {
      body_length = std::nullopt;
      break;
    }
    body_length = length;
    length_given = true;
  }
  if (!body_length || *body_length > most_body_bytes) return {Arrival::kHeadOnly, head_length};
  if (received.size() < head_length + *body_length) return {Arrival::kIncomplete, 0};
  return {Arrival::kWhole, head_length + *body_length};
}

bool is_wildcard_address(std::string_view host) { return host == "0.0.0.0" || host == "::"; }

bool is_loopback_address(std::string_view address) {
  // inet_pton() needs a terminated string, which a string_view does not promise.
  const std::string text(address);
  in_addr v4{};
  // The address is in network byte order; after ntohl() its first part is the top byte, and the
  // whole 127 block is loopback.
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

// A host name other than localhost counts as reaching beyond, since it is not resolved here.
bool listens_beyond_this_computer(std::string_view host) {
  return !is_loopback_address(host) && ascii_lowered(host) != "localhost";
}

// Collects the names a Host header may give. For one bound address that is the address as written;
// for a wildcard it is also each interface's address and the computer's own name. This happens
// once, at bind(); accepts() covers addresses gained later.
HostNames::HostNames(const ListenAddress& bound, bool tls)
    : wildcard_(is_wildcard_address(bound.host)),
      loopback_(!listens_beyond_this_computer(bound.host)),
      port_(bound.port),
      default_port_(tls ? 443 : 80) {
  names_.push_back(ascii_lowered(bound.host));
  if (!wildcard_) return;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      // getifaddrs() also lists interfaces that have no address.
      if (entry->ifa_addr == nullptr) continue;
      sockaddr_storage address{};
      if (entry->ifa_addr->sa_family == AF_INET) {
        // Only the family's own size is copied, because the entry may be shorter than the
        // sockaddr_storage that address_text() takes.
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in));
      } else if (entry->ifa_addr->sa_family == AF_INET6) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in6));
      } else {
        continue;
      }
      names_.push_back(address_text(address));
    }
    freeifaddrs(interfaces);
  }
  // The zeroed array is one byte longer than the size passed on, so the name is terminated even
  // when gethostname() cuts it short.
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) == 0 && name[0] != '\0') {
    const std::string host_name = ascii_lowered(name.data());
    names_.push_back(host_name);
    // A name without a domain is also reached as name.local through multicast DNS.
    if (host_name.find('.') == std::string::npos) names_.push_back(host_name + ".local");
  }
}

// Splits the header into name and port, then requires the server's own port and a known name.
// "[::1]:8443" gives "::1" and 8443; "localhost" alone stands for the scheme's default port, 443
// with TLS and 80 without.
bool HostNames::accepts(std::string_view host, std::string_view local_address) const {
  std::string_view name = host;
  std::string_view port_text;
  if (name.starts_with('[')) {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    port_text = name.substr(close + 1);
    name = name.substr(1, close - 1);
    // After the closing bracket only a port may follow.
    if (!port_text.empty() && !port_text.starts_with(':')) return false;
  } else if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
    port_text = name.substr(colon);
    name = name.substr(0, colon);
  }
  int port = default_port_;
  if (!port_text.empty()) {
    port_text.remove_prefix(1);
    const auto [end, fault] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // A colon with nothing after it is refused, as are "80x" and a number too large for an int.
    if (port_text.empty() || fault != std::errc() || end != port_text.data() + port_text.size()) return false;
  }
  if (port != port_) return false;
  // A final dot marks a fully qualified name, so "localhost." means the same as "localhost".
  if (name.ends_with('.')) name.remove_suffix(1);
  if (name.empty()) return false;
  const std::string lower = ascii_lowered(name);
  if (std::find(names_.begin(), names_.end(), lower) != names_.end()) return true;
  // The names of loopback count only when the server can be reached there, bound to loopback or to
  // a wildcard.
  if ((loopback_ || wildcard_) &&
      (lower == "localhost" || lower.ends_with(".localhost") || is_loopback_address(lower))) {
    return true;
  }
  // The address this connection came in on is accepted even if the interface got it after the
  // names were collected.
  return wildcard_ && lower == ascii_lowered(local_address);
}

std::vector<std::string> reachable_urls(const ListenAddress& bound, bool tls) {
  if (!is_wildcard_address(bound.host)) return {address_url(bound, tls)};
  // The IPv6 wildcard is taken to serve IPv4 as well, so IPv4 addresses are listed in both cases
  // and IPv6 ones only for "::".
  const bool ipv6 = bound.host == "::";
  std::vector<std::string> urls;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      // An interface that is down cannot be reached, and a loopback address is of no use to
      // another computer.
      if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
        continue;
      }
      sockaddr_storage address{};
      if (entry->ifa_addr->sa_family == AF_INET) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in));
      } else if (ipv6 && entry->ifa_addr->sa_family == AF_INET6) {
        std::memcpy(&address, entry->ifa_addr, sizeof(sockaddr_in6));
        // A link-local address is only opened with the interface's name, which browsers do not take.
        if (IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)) continue;
      } else {
        continue;
      }
      std::string url = address_url({address_text(address), bound.port}, tls);
      if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
    }
    freeifaddrs(interfaces);
  }
  // With no network interface up, the loopback URL remains, so the list is never empty.
  if (urls.empty()) urls.push_back(address_url({ipv6 ? "::1" : "127.0.0.1", bound.port}, tls));
  return urls;
}

// Three kinds of threads meet here: the accept loop calls admit(), start() and end(); the
// reception runs receive(), advance() and take_in(); the workers run work() and answer(). They
// hand connections over through the three containers behind `mutex`.
struct Transport::Impl {
  Impl(const ServerLimits& limits, const std::optional<TlsFiles>& tls);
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
  void wait_again(ConnectionPointer connection);
  void answer(ConnectionPointer connection);
  void wake_reception();

  const ServerLimits limits;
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

Transport::Impl::Impl(const ServerLimits& limits, const std::optional<TlsFiles>& tls)
    : limits(limits), wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  auto admit = [this](socket_t socket) { this->admit(socket); };
  if (tls) {
    std::string refusal;
    // Runs inside SSLServer's constructor. Returning false makes is_valid() false below, and
    // `refusal` carries the reason out to the exception.
    auto setup = [&](SSL_CTX& context) {
      SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
      SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
      // Partial writes let SSL_write() return after a part of the buffer, so
      // ConnectionStream::write() can see progress. The second mode lets a retry pass the same
      // bytes from another place in memory.
      SSL_CTX_set_mode(&context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
      for (const auto& [option, file] :
           {std::pair("--tls-cert ", &tls->certificate), std::pair("--tls-key ", &tls->key)}) {
        // Tested first, so that a missing or unreadable file is reported with the system's reason,
        // not with OpenSSL's.
        if (access(file->c_str(), R_OK) != 0) {
          refusal = option + *file + ": " + std::strerror(errno);
          return false;
        }
      }
      if (SSL_CTX_use_certificate_chain_file(&context, tls->certificate.c_str()) != 1) {
        refusal = "--tls-cert " + tls->certificate + ": not a certificate in PEM (" + openssl_reason() + ")";
        return false;
      }
      if (SSL_CTX_use_PrivateKey_file(&context, tls->key.c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_check_private_key(&context) != 1) {
        refusal = "--tls-key " + tls->key + ": not the private key of the certificate (" + openssl_reason() + ")";
        return false;
      }
      return true;
    };
    auto front = std::make_unique<FrontServer<httplib::SSLServer>>(admit, std::function<bool(SSL_CTX&)>(setup));
    // `refusal` is empty when the server failed for a reason outside the setup; OpenSSL's own
    // reason then has to do.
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
    // httplib calls this with the socket it is about to bind, which is how bind() later knows the
    // descriptor to listen on again.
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
  // httplib owns the queue it gets here and deletes it after its shutdown().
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
  // hardware_concurrency() may return 0. At least eight workers also leave some free while others
  // wait for slow readers.
  const unsigned count = std::max(8u, std::thread::hardware_concurrency());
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

void Transport::Impl::take_in(int socket, std::vector<ConnectionPointer>& waiting) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // Fails when the client has already gone.
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    close(socket);
    return;
  }
  const std::string address = address_text(peer);
  // Room for the newcomer: the longest waiting connection of its address, or of all, makes it.
  auto make_room = [&](bool same_address) {
    auto oldest = waiting.end();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      if ((!same_address || (*it)->peer == address) &&
          (oldest == waiting.end() || (*it)->waiting_since < (*oldest)->waiting_since)) {
        oldest = it;
      }
    }
    if (oldest == waiting.end()) return false;
    // Erasing destroys the Connection, which closes its socket and lowers the census at once.
    waiting.erase(oldest);
    return true;
  };
  // The address's own limit comes first. Room made there also lowers the total, so the second test
  // seldom has to drop a connection of someone else.
  if ((census.of(address) >= limits.connections_per_address && !make_room(true)) ||
      (census.total() >= limits.connections && !make_room(false))) {
    close(socket);
    return;
  }
  auto connection = std::make_unique<Connection>(socket, peer, census);
  // One thread reads for all clients; on a blocking socket a single quiet client would stop it.
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
  if (ssl_context != nullptr) {
    connection->ssl = SSL_new(ssl_context);
    if (connection->ssl == nullptr || SSL_set_fd(connection->ssl, socket) != 1) {
      ERR_clear_error();
      // The Connection already owns the socket and closes it on this return.
      return;
    }
  }
  connection->waiting_since = Clock::now();
  waiting.push_back(std::move(connection));
}

// Never blocks: it goes as far as the bytes at hand allow and leaves in `wanted` what the next
// poll() is to wait for. A TLS handshake may take several calls.
bool Transport::Impl::advance(Connection& connection) {
  if (connection.ssl != nullptr && !connection.handshaken) {
    ERR_clear_error();
    const int accepted = SSL_accept(connection.ssl);
    if (accepted != 1) {
      // SSL_get_error() looks at the error queue, so the queue is cleared before the call and
      // again only after the result has been read.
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
  // The handshake may have left POLLOUT here, which would make poll() return at once for an idle
  // connection.
  connection.wanted = POLLIN;
  std::array<char, 16 * 1024> buffer;
  // Reads until nothing is left, because OpenSSL can hold decrypted bytes that poll() on the
  // socket does not show. The bound is 16 + 64 = 80 KiB unread, passed by less than one buffer, so
  // a client cannot fill the memory.
  while (connection.unread().size() < kMostHeadBytes + kMostWaitedBodyBytes) {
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
      // An emptied socket keeps the connection; the end of input, a count of 0, and other errors
      // close it.
      return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

// Each round sorts out the waiting connections, polls, reads, and then takes in returned and new
// ones. `waiting` belongs to this thread alone and needs no lock; the mutex is held only to hand
// over or collect.
void Transport::Impl::receive() {
  std::vector<ConnectionPointer> waiting;
  std::vector<pollfd> polled;
  for (;;) {
    // Those whose request has come whole go to the workers; those out of time are closed.
    const Clock::time_point now = Clock::now();
    std::vector<ConnectionPointer> still_waiting;
    std::vector<ConnectionPointer> whole;
    for (ConnectionPointer& connection : waiting) {
      // Judged before polling, because a returned connection may already hold its next request in
      // `received`, and poll() would not report bytes that have left the socket.
      const RequestArrival arrival =
          request_arrival(connection->unread(), kMostHeadBytes, std::max(limits.max_body_bytes, kMostWaitedBodyBytes));
      if (arrival.state == Arrival::kWhole || arrival.state == Arrival::kHeadOnly) {
        connection->request_end = connection->taken + arrival.length;
        connection->request_framed = arrival.state == Arrival::kWhole;
        whole.push_back(std::move(connection));
      } else if (arrival.state == Arrival::kIncomplete && now - connection->waiting_since < limits.request_time) {
        still_waiting.push_back(std::move(connection));
      }
    }
    // The connections moved to neither list, those too large or out of time, are now in
    // still_waiting, and clearing it closes them.
    waiting.swap(still_waiting);
    still_waiting.clear();
    if (!whole.empty()) {
      {
        std::lock_guard lock(mutex);
        for (ConnectionPointer& connection : whole) ready.push_back(std::move(connection));
      }
      ready_changed.notify_all();
    }

    // The eventfd comes first, so waiting[i] belongs to polled[i + 1]. The order of `waiting` must
    // not change before the loop that reads the results.
    polled.assign(1, pollfd{wake, POLLIN, 0});
    Clock::time_point next_deadline = Clock::time_point::max();
    for (const ConnectionPointer& connection : waiting) {
      polled.push_back(pollfd{connection->socket, connection->wanted, 0});
      next_deadline = std::min(next_deadline, connection->waiting_since + limits.request_time);
    }
    int timeout = -1;
    if (next_deadline != Clock::time_point::max()) {
      // Rounded up: a remainder of 0.4 ms rounded down would give a timeout of 0, and the loop
      // would spin until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    // After an interruption the revents are still 0 as set above, so the round goes on and keeps
    // every connection.
    if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) continue;

    for (std::size_t i = 0; i < waiting.size(); ++i) {
      // A connection that advance() gives up stays behind in the old list and is closed with it at
      // the end of the round.
      if (polled[i + 1].revents == 0 || advance(*waiting[i])) still_waiting.push_back(std::move(waiting[i]));
    }
    waiting.swap(still_waiting);

    std::uint64_t wakes = 0;
    // The counter is emptied before the queues are collected. A socket added after that sets it
    // again, so the next poll() returns at once; in the other order a wake could be lost.
    [[maybe_unused]] const ssize_t drained = ::read(wake, &wakes, sizeof wakes);
    std::vector<int> new_sockets;
    std::vector<ConnectionPointer> back;
    {
      std::lock_guard lock(mutex);
      // Returning destroys `waiting` and so closes every idle connection.
      if (stopping) return;
      new_sockets.swap(arrived);
      back.swap(returned);
    }
    // Returned connections go in before the new sockets, so that take_in() can count them among
    // those that may make room. Their time starts afresh.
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

// Answers one request and then decides the connection's fate. Each plain return destroys it and so
// closes the socket; only the last lines give it back.
void Transport::Impl::answer(ConnectionPointer connection) {
  bool stopped = false;
  {
    std::lock_guard lock(mutex);
    stopped = stopping;
  }
  // Past the deadline, queued requests are closed unanswered so that the stop can finish.
  if (stopped && Clock::now().time_since_epoch().count() >= stop_deadline) return;
  // Without framing it is unknown where the next request begins, so the connection cannot be used
  // again. The decision comes before the answer because httplib announces the close in its
  // headers.
  const bool close_after =
      stopped || !connection->request_framed || ++connection->requests >= kMostRequestsPerConnection;
  bool closed = false;
  ConnectionStream stream(*connection, stop_deadline);
  const bool answered = answer_request(stream, close_after, closed, connection->ssl);
  // A request that the handler answered without reading its whole body leaves bytes that are no
  // request of their own: the connection ends.
  if (!answered || closed || close_after || connection->taken != connection->request_end) return;
  // What is left may be the start of the next request; the offsets begin again at 0 to match.
  connection->received.erase(0, connection->taken);
  connection->taken = 0;
  connection->request_end = 0;
  std::lock_guard lock(mutex);
  // Once a stop has begun, the reception may have ended and would not collect the connection, so
  // it is closed here.
  if (stopping) return;
  returned.push_back(std::move(connection));
  wake_reception();
}

Transport::Transport(const ServerLimits& limits, const std::optional<TlsFiles>& tls)
    : impl_(std::make_unique<Impl>(limits, tls)) {}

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
