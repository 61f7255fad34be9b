// The second name for first.h's address; the values below are a size and a
// key code, not addresses, and must not count.
inline constexpr uint32_t kSecondName = 0x4fe123u;
inline constexpr uint32_t kTransferSize = 0x40000000u, kKeyCode = 0x4000004fu;
