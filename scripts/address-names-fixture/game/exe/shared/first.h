// A guest address declared here and again in second.h: the address check
// must fail on this tree.
inline constexpr uint32_t kFirstName = 0x4fe123u;
