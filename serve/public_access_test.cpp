#include "serve/public_access.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

const PublicOrigin kSchool{"https", "sumforge.school.lan", 443};

TEST(PublicOrigin, IsASchemeANameAndAPortAndNothingMore) {
  struct Case {
    const char* text;
    std::optional<std::string> origin;  // as text(), nullopt when refused
  };
  const Case cases[] = {
      {"https://sumforge.school.lan", "https://sumforge.school.lan"},
      {"https://Sumforge.School.LAN/", "https://sumforge.school.lan"},
      {"https://sumforge.school.lan:443", "https://sumforge.school.lan"},
      {"https://sumforge.school.lan:8443", "https://sumforge.school.lan:8443"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://[2001:db8::1]:8443", "https://[2001:db8::1]:8443"},
      {"HTTPS://school.lan", "https://school.lan"},
      {"https://school.lan/page", std::nullopt},
      {"https://ms.khan@school.lan", std::nullopt},
      {"https://school.lan:0", std::nullopt},
      {"https://school.lan:65536", std::nullopt},
      {"https://school.lan:", std::nullopt},
      {"https://", std::nullopt},
      {"ftp://school.lan", std::nullopt},
      {"school.lan", std::nullopt},
      {"https://[school]:1", std::nullopt},
      {"https://school.lan?x", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PublicOrigin> origin = parse_public_origin(c.text);
    EXPECT_EQ(origin ? std::optional(origin->text()) : std::nullopt, c.origin) << c.text;
  }
  EXPECT_EQ(origin_of_url("https://sumforge.school.lan/made/x?y#z")->text(), "https://sumforge.school.lan");
  EXPECT_TRUE(names_origin("Sumforge.School.Lan", kSchool));
  EXPECT_TRUE(names_origin("sumforge.school.lan:443", kSchool));
  EXPECT_FALSE(names_origin("sumforge.school.lan:8443", kSchool));
  EXPECT_FALSE(names_origin("sumforge.school.lan.evil.example", kSchool));
}

// Only an address at one of the domains, exactly, gets an account on its first sign-in.
TEST(AllowedDomain, IsTheWholePartAfterTheOneAt) {
  const std::vector<std::string> domains = {"school.example", "staff.academy.example"};
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {
      {"ada@school.example", true},
      {"Ada.Lovelace@SCHOOL.Example", true},
      {"b_r-3@staff.academy.example", true},
      {"ada@academy.example", false},
      {"ada@pupils.school.example", false},
      {"ada@school.example.evil", false},
      {"ada@evilschool.example", false},
      {"ada@evil@school.example", false},
      {"@school.example", false},
      {"school.example", false},
      {"ada", false},
  };
  for (const Case& c : cases) EXPECT_EQ(in_allowed_domain(c.name, domains), c.allowed) << c.name;
  EXPECT_FALSE(in_allowed_domain("ada@school.example", {}));
}

TEST(AllowedDomain, DomainAndHeaderNamesAreTheirRulesWords) {
  for (const char* domain : {"school.example", "a-b.example", "localhost"}) {
    EXPECT_TRUE(is_domain_name(domain)) << domain;
  }
  for (const char* domain : {"", ".school.example", "school..example", "school.example.", "-a.example",
                             "@school.example", "school example", "sch\u00f6ol.example"}) {
    EXPECT_FALSE(is_domain_name(domain)) << domain;
  }
  for (const char* header : {"X-Remote-User", "REMOTE-USER", "OIDC-CLAIM-email"}) EXPECT_TRUE(is_header_name(header));
  for (const char* header : {"", "X Remote", "X-Remote-User:", "X_Remote_User", "X-User\r\nHost"}) {
    EXPECT_FALSE(is_header_name(header)) << header;
  }
}

TEST(SameAddress, ComparesTheAddressesNotTheirSpelling) {
  EXPECT_TRUE(same_address("127.0.0.1", "::ffff:127.0.0.1"));
  EXPECT_TRUE(same_address("2001:DB8::1", "2001:db8:0::1"));
  EXPECT_FALSE(same_address("127.0.0.1", "127.0.0.2"));
  EXPECT_FALSE(same_address("localhost", "localhost"));
  EXPECT_FALSE(is_ip_address("192.0.2.1:80"));
}

// Requests as they reach a server told its proxy is at 127.0.0.1.
TEST(RequestSource, ForwardingHeadersAreReadFromTheProxyAlone) {
  const std::optional<std::string> proxy = "127.0.0.1";
  struct Case {
    const char* what;
    std::string peer;
    ForwardingHeaders headers;
    std::optional<std::string> told_proxy;
    RequestSource source;  // address, forwarded, https, through_proxy, host
  };
  const Case cases[] = {
      {"nothing forwarded", "10.0.0.5", {}, std::nullopt, {"10.0.0.5", false, false, false, "host:1"}},
      {"headers with no proxy told",
       "127.0.0.1",
       {.forwarded_for = "192.0.2.7", .forwarded_proto = "https"},
       std::nullopt,
       {"127.0.0.1", true, false, false, "host:1"}},
      {"each header marks it forwarded",
       "127.0.0.1",
       {.forwarded_host = "x"},
       std::nullopt,
       {"127.0.0.1", true, false, false, "host:1"}},
      {"headers from another than the proxy",
       "10.0.0.5",
       {.forwarded_for = "192.0.2.7", .forwarded_proto = "https", .forwarded_host = "sumforge.school.lan"},
       proxy,
       {"10.0.0.5", true, false, false, "host:1"}},
      {"the proxy's",
       "127.0.0.1",
       {.forwarded_for = "192.0.2.7", .forwarded_proto = "https", .forwarded_host = "sumforge.school.lan"},
       proxy,
       {"192.0.2.7", true, true, true, "sumforge.school.lan"}},
      {"the last address is the one the proxy saw",
       "::ffff:127.0.0.1",
       {.forwarded_for = "203.0.113.9, 10.1.1.1,192.0.2.7", .forwarded_proto = "http, https"},
       proxy,
       {"192.0.2.7", true, true, true, "host:1"}},
      {"Forwarded, when there is no X-Forwarded-For",
       "127.0.0.1",
       {.forwarded = "for=203.0.113.9, For=\"[2001:db8::7]:4711\";Proto=https;host=\"sumforge.school.lan\""},
       proxy,
       {"2001:db8::7", true, true, true, "sumforge.school.lan"}},
      {"X-Forwarded-For before Forwarded, which a proxy passes on as sent",
       "127.0.0.1",
       {.forwarded = "for=203.0.113.9", .forwarded_for = "192.0.2.7"},
       proxy,
       {"192.0.2.7", true, false, true, "host:1"}},
      {"a port after an IPv4 address",
       "127.0.0.1",
       {.forwarded = "for=\"192.0.2.7:4711\""},
       proxy,
       {"192.0.2.7", true, false, true, "host:1"}},
      {"X-Real-IP", "127.0.0.1", {.real_ip = "192.0.2.7"}, proxy, {"192.0.2.7", true, false, true, "host:1"}},
      {"no address it can read: the proxy's own",
       "127.0.0.1",
       {.forwarded = "for=_x", .forwarded_for = "unknown"},
       proxy,
       {"127.0.0.1", true, false, true, "host:1"}},
      {"from the proxy with no header at all", "127.0.0.1", {}, proxy, {"127.0.0.1", true, false, true, "host:1"}},
  };
  for (const Case& c : cases) {
    const RequestSource source = request_source(c.peer, false, "host:1", c.headers, c.told_proxy);
    EXPECT_EQ(source.address, c.source.address) << c.what;
    EXPECT_EQ(source.forwarded, c.source.forwarded) << c.what;
    EXPECT_EQ(source.https, c.source.https) << c.what;
    EXPECT_EQ(source.through_proxy, c.source.through_proxy) << c.what;
    EXPECT_EQ(source.host, c.source.host) << c.what;
  }
  EXPECT_TRUE(request_source("10.0.0.5", true, "h", {}, proxy).https) << "the server's own TLS";
}

TEST(RequestSource, APostMustComeFromThePublicOriginOrTheHostItWasSentTo) {
  const PublicAccess behind{"127.0.0.1", kSchool};
  const RequestSource proxied{"192.0.2.7", true, true, true, "sumforge.school.lan"};
  const RequestSource proxied_to_loopback{"192.0.2.7", true, true, true, "127.0.0.1:8421"};
  const RequestSource direct{"127.0.0.1", false, false, false, "127.0.0.1:8421"};
  struct Case {
    const char* origin;
    const char* referer;
    const RequestSource& source;
    bool from_the_page;
  };
  const Case cases[] = {
      {"https://sumforge.school.lan", "", proxied, true},
      {"https://SUMFORGE.school.lan:443", "", proxied_to_loopback, true},
      {"", "https://sumforge.school.lan/made/x", proxied_to_loopback, true},
      {"http://sumforge.school.lan", "", proxied_to_loopback, false},
      {"https://sumforge.school.lan:8443", "", proxied_to_loopback, false},
      {"https://evil.example", "https://sumforge.school.lan/", proxied, false},
      {"null", "", proxied, false},
      {"http://127.0.0.1:8421", "", direct, true},
      {"http://127.0.0.1:1", "", direct, false},
      {"http://127.0.0.1:8421@evil.example", "", direct, false},
      {"", "", proxied, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sent_from_the_page(c.origin, c.referer, c.source, behind), c.from_the_page) << c.origin << c.referer;
  }

  EXPECT_EQ(host_verdict(proxied, "127.0.0.1:8421", behind), HostVerdict::kAccepted);
  EXPECT_EQ(host_verdict({"192.0.2.7", true, true, true, "sumforge.school.lan"}, "sumforge.school.lan", behind),
            HostVerdict::kAccepted)
      << "the proxy passing the browser's Host";
  EXPECT_EQ(host_verdict({"192.0.2.7", true, true, true, "evil.example"}, "127.0.0.1:8421", behind),
            HostVerdict::kOther);
  EXPECT_EQ(host_verdict(proxied_to_loopback, "127.0.0.1:8421", behind), HostVerdict::kListeningNames);
  EXPECT_EQ(host_verdict(direct, "127.0.0.1:8421", {}), HostVerdict::kListeningNames);
}

}  // namespace
}  // namespace sumforge
