#include "TestBackendCertificate.h"

// A key and certificate made for the local test backend alone (EC P-256, self-signed, for
// 127.0.0.1 and localhost, valid 2000 to 2099). Nothing but the tests trusts it, and they trust
// it only through the transport they hand to the client under test. It protects nothing.
namespace TestBackendCertificate {

const char* const certificatePem = R"(
-----BEGIN CERTIFICATE-----
MIIBiTCCAS+gAwIBAgIUJ8pqFkimL1H/zE8ZjlPOOJyXT+QwCgYIKoZIzj0EAwIw
KzEpMCcGA1UEAwwgVmVsbW9yYSB0ZXN0IGJhY2tlbmQgKHRlc3Qgb25seSkwIBcN
MDAwMTAxMDAwMDAwWhgPMjA5OTEyMzEwMDAwMDBaMCsxKTAnBgNVBAMMIFZlbG1v
cmEgdGVzdCBiYWNrZW5kICh0ZXN0IG9ubHkpMFkwEwYHKoZIzj0CAQYIKoZIzj0D
AQcDQgAExXnS42+8Fe2vOOrHe35+ogSkE6Y1hJzESpIlGaHXuBNIIA6hDjbi8rL0
GV1PS9ri9tEunY2dUWfJmoi3yU0FEqMvMC0wDwYDVR0TAQH/BAUwAwEB/zAaBgNV
HREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZIzj0EAwIDSAAwRQIgOaKOWoc0
pSYg8FHPApMXNzPKZ+v/VgoMlLUniVvrnCECIQD0N2xRmbYPlbyiLBPJPZHzp8Kn
GSQ1h2ggpRSAa/csBQ==
-----END CERTIFICATE-----
)";

const char* const privateKeyPem = R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgqFGP+ycnCuvQwEux
BEnRxqWvk70u/xdS5NTEDJJ0ccmhRANCAATFedLjb7wV7a846sd7fn6iBKQTpjWE
nMRKkiUZode4E0ggDqEONuLysvQZXU9L2uL20S6djZ1RZ8maiLfJTQUS
-----END PRIVATE KEY-----
)";

} // namespace TestBackendCertificate
