// An operand rule: how a value is read from a module's machine code, from
// the entry of a routine through the calls, cases and paths it names to the
// operand it picks, and the answer the code probe gives for one. The image
// rules (loader/image_rules.h) build their Operand entries from these.
#pragma once

#include <cstdint>
#include <string>

namespace recomp {

// Where an operand rule starts counting, inside the routine it has reached.
enum class ImageAnchor : uint8_t {
  CallTo,         // a direct call to `target`
  CallImport,     // an indirect call through the import word of `dll`!`function` (no dll: the word `target`)
  AnyCall,        // any call, direct or indirect
  DirectCall,     // a direct call (call rel32), counted as the via steps count them
  TableJump,      // an indirect jump through a table: jmp [table + reg*4]
  DataReference,  // an immediate or displacement that lies in a section that is not code
  Immediate,      // an instruction whose immediate is `target`, e.g. push 80
  // The anchors below read values from the code around a place (see
  // OperandRule); each gives a data address.
  FloatData,      // an x87 instruction that reads its number from a section that is not code
  CopiedText,     // a data address the code copies a text from
  BesideValue,    // a data address in a block that also puts the constant `target`
  FieldStore,     // a data address stored into a record beside the constant `target`
  WhenEqual,      // a data address in the code run when a compared value equals `target`
  WhenNotEqual,   // a data address in the code run when a compared value differs from `target`
  CopiedIntoBuffer,  // a text copied beside a buffer the routine passes to a direct call as argument `argument`
};

// A call that bounds the places a rule counts (ImageCases::bound).
enum class ImageBoundKind : uint8_t {
  None,
  After,      // only places after the call count
  Before,     // only places before it
  OtherCase,  // only places outside the case (of the switch the rule means) whose code holds the call
};
struct ImageBound {
  ImageBoundKind kind = ImageBoundKind::None;
  ImageAnchor anchor = ImageAnchor::CallTo;  // CallTo, CallImport, AnyCall or DirectCall
  uint32_t target = 0;
  const char* dll = nullptr;
  const char* function = nullptr;
  uint16_t occurrence = 0;  // among the calls the rule's scope lets count
  bool in_block = false;    // After and Before: only places in the call's block
  bool skips_case = false;  // calls in case `skipped_case` of the rule's switch are not counted
  uint32_t skipped_case = 0;
};

// Which places of a routine an operand rule counts, by the switch that
// holds them.
enum class ImageCaseScope : uint8_t {
  All,      // every place
  Case,     // only places in the code of case `case_value` of the switch
  AnyCase,  // only places in the code of a case of the switch
  NoCase,   // only places in the code of no case of the switch
};

// A place that picks a case of a switch by what the case does: the
// `occurrence`-th (0-based, address order) place in the switch's cases that
// matches `anchor` (CallTo `target`, CallImport `dll`!`function`, Immediate
// `target`).
struct ImageCaseCall {
  ImageAnchor anchor = ImageAnchor::CallTo;
  uint32_t target = 0;
  const char* dll = nullptr;
  const char* function = nullptr;
  uint16_t occurrence = 0;
};

// The switch a rule means and the places of it that count (see OperandRule).
struct ImageCases {
  ImageCaseScope scope = ImageCaseScope::All;
  uint32_t switch_first = 0;  // the lowest value of the switch meant; 0: any switch
  uint16_t case_switch = 0;   // among the switches that fit, counted from 0
  uint32_t case_value = 0;    // ImageCaseScope::Case
  bool by_call = false;       // ImageCaseScope::Case: the case is the one whose code holds `call`
  ImageCaseCall call;
  ImageBound bound;           // a call that bounds the places, inside the scope
  ImageBound also;            // another, taken after it (e.g. the end of the places after `bound`)
  uint32_t uncounted_call = 0;  // a routine (the debug logger) whose direct calls no call anchor counts
};

// The path a rule's places lie on: the one the routine runs from its entry
// when its stack argument `argument` (1 = the first) holds `value`.
struct ImagePath {
  bool given = false;
  uint8_t argument = 1;
  uint32_t value = 0;
};

// A call through which a rule steps into another routine: the
// `occurrence`-th (0-based) call in address order that matches `anchor`
// (CallTo `target`, CallImport `dll`!`function`, AnyCall or DirectCall)
// among the places `cases` lets count, and the routine pushed as its
// argument `argument` (a callback, a dialog procedure; read as an operand
// rule reads a call's argument) or, with `argument` 0, the call's own target.
struct ImageCallSite {
  ImageAnchor anchor = ImageAnchor::AnyCall;
  uint32_t target = 0;
  const char* dll = nullptr;
  const char* function = nullptr;
  uint16_t occurrence = 0;
  uint8_t argument = 0;
  ImageCases cases;
  bool from_last = false;  // `occurrence` counts back from the last match
};

// What an operand rule reads at the place its anchor matched.
enum class ImageRead : uint8_t {
  Operand,      // what the anchor gives (below)
  CaseValue,    // the value of the case of the switch (`cases`) whose code holds the place
  CaseStart,    // the address where that case's code starts
  RecordField,  // call anchors: the constant stored at offset `field` of the record passed as argument `argument`
};

// An operand of a routine's machine code. Starting at `routine` (or, with
// `from_entry`, at the entry point the module's header names), the probe
// decodes every instruction it can reach from the entry (following branches,
// so data between routines is never read as code), in address order. It
// steps `via_count` times into the target of the `via[i]`-th direct call
// (0-based, address order), then takes the `occurrence`-th (0-based) place
// that matches `anchor`, among those `cases` lets count (below), and reads
// (`read` Operand):
// - for the call anchors: argument `argument` of that call (1 = the one
//   pushed last, the first in the callee's list): an immediate push, or a
//   register loaded with an immediate (or `lea` of an absolute address)
//   earlier in its block and pushed; argument 0 is the call's own target;
// - for TableJump: the table's address;
// - for DataReference: the referenced address;
// - for Immediate: the immediate itself.
// The reachable code includes the cases of a switch's jump table where the
// code before the jump bounds its index (cmp reg, n; ja). A call through an
// import is call [word], call reg where every path to the call last loads
// reg with mov reg, [word], or a direct call of a jmp [word] thunk; its
// argument 0 is the word. In one instruction a data reference of its memory
// operand comes before one of its immediate.
//
// Counting is sound only over code the probe read: where a path runs into
// bytes that are no instruction (or out of the executable's code) or jumps
// through a table whose cases the probe cannot read, the code after that
// place may be missing, and a place past it (the place taken, a via step's
// call, the switch meant, the call that chooses a case) fails the rule, as
// does any `count`. With `count` set, the places that count must be exactly
// that many: a rule sets it where the routine's design fixes the number.
//
// With `path` given, only the places on the path the routine runs from its
// entry when its stack argument `path.argument` holds `path.value` count,
// in the order it runs them: the probe follows the values of the registers
// through moves, loads of that argument, arithmetic with constants,
// compares and tests, and takes the branches and jumps through tables they
// decide. A branch on anything else ends the walk, and the rule fails if
// its place lies beyond.
//
// Other steps: after the first `enter_after` via steps, a rule that
// `enters` steps into the routine its call site `enter` gives (which must be
// code); the other via steps follow.
//
// Switches: a switch is a jump through a table whose cases the probe
// follows, counted (0-based) in address order. Its index is the value
// switched on less a bias the code subtracts before bounding it (sub reg, n;
// add reg, -n; lea reg, [other - n]; dec reg). The code of a case is what
// the probe reaches from its target (through branches and the cases of
// switches inside it) before another of its cases, the switch's default
// (where the bounding branch goes) or its join: an address past the last
// case's start that a jump from the code between its first and last case
// goes to (the breaks of the cases laid out before). The switch `cases`
// means is the `case_switch`-th of those whose lowest value is
// `switch_first` (of all, when that is 0) and, for ImageCaseScope::Case, that
// have a case `case_value`. Its `scope` limits the places that count to the
// code of its case `case_value`, of any of its cases, or of none. With
// `by_call`, the case is the one whose code holds the call `call` instead
// (a case known by what it does, not by its value), the call counted among
// the places in the switch's cases. Read::CaseStart gives where the case of
// that switch whose code holds the matched place starts.
// Read::CaseValue gives the value of the case of that switch whose code
// holds the matched place (of cases that share code, the one starting
// nearest before it), the lowest where several values share that code;
// values whose code is the default's are no cases.
//
// The places of the anchors that read the code around them (a block here
// is the code from a branch's landing place, or from where control cannot
// fall in, to the next such place):
// - FloatData: an x87 load, arithmetic or compare whose memory operand
//   lies in a section that is not code (not a store);
// - CopiedText: push, mov reg or lea of a data address, or a load from one
//   (mov, movzx, movsx); a load from inside the text that an earlier place
//   of its block names is part of that copy, not a place of its own;
// - BesideValue: an immediate that is a data address, in a block that also
//   puts the constant `target` (push, mov reg, mov [m]) and, when
//   `beside_word` is not 0, has a memory operand at that word;
// - FieldStore: a data address stored as an immediate at [reg + `field`]
//   in a block that also stores the constant `target` at [reg +
//   `beside_field`], the same register;
// - WhenEqual: a data address (an immediate, or a load from a text as
//   CopiedText counts them) in the code the routine runs when a value it
//   compares equals `target`: cmp x, target (test reg, reg for 0, or a
//   chain of sub reg, n and dec reg whose sum is `target`) then je (the
//   code from its target) or jne (the code after it), to the next block;
//   WhenNotEqual: the same in the code run when the value differs; an
//   address that holds no text (a zeroed buffer a text goes into) is none;
// - CopiedIntoBuffer: a CopiedText place in a straight run of code (no
//   branch into it or out of it) that also refers to a buffer: a data
//   address the routine pushes as argument `argument` of one of its direct
//   calls (not those of `cases.uncounted_call`); such a buffer is no copied
//   text itself.
// A place whose address is `other_than` is none.
//
// Bounds: `cases.bound` names a call (counted among the places the scope
// lets count); only the places after it, before it or outside the case
// that holds it count. `cases.uncounted_call` takes the direct calls of a
// routine out of the call anchors' count, as a failed step's report to the
// debug logger is no step.
//
// Read::RecordField, for the call anchors: argument `argument` of the call
// is a record's address, an immediate or a register loaded in its block with
// one or with lea reg, [base + d]; the value is the constant (an immediate,
// or a register loaded with one in its block) last stored as a 32-bit word at
// offset `field` of the record before the call, searching back in address
// order up to the call's previous match or the entry. Offsets from the stack
// pointer follow the pushes, pops and esp adjustments in between; a call
// whose arguments its callee removes (no add esp after it) ends the search.
struct OperandRule {
  uint32_t routine = 0;
  bool from_entry = false;       // start at the module's entry point, not `routine`
  uint8_t via_count = 0;
  uint16_t via[4] = {};
  ImageAnchor anchor = ImageAnchor::CallTo;
  uint32_t target = 0;           // CallTo
  const char* dll = nullptr;     // CallImport: lower case, e.g. "user32.dll"
  const char* function = nullptr;
  uint16_t occurrence = 0;
  uint8_t argument = 1;
  bool enters = false;           // a step through the call site `enter`
  uint8_t enter_after = 0;       // the via steps taken before it
  ImageCallSite enter;
  bool enters_again = false;     // right after it, a step through the call site `then` of the routine entered
  ImageCallSite then;
  ImageCases cases;              // the places that count
  ImagePath path;                // only places on this path count, in the order it runs them
  uint16_t count = 0;            // the number of places that count, where the code's design fixes it; 0: any
  // n > 0: the places `occurrence` + n - 1 and `occurrence` + n give one
  // value, a word the code uses twice in a row, which pins where the
  // places around it lie.
  uint8_t twice_at = 0;
  ImageRead read = ImageRead::Operand;
  uint16_t field = 0;            // RecordField: the offset in the record; FieldStore: the text's offset
  uint16_t beside_field = 0;     // FieldStore: the offset of the constant `target`
  uint32_t beside_word = 0;      // BesideValue: a word the block also refers to (0: none)
  uint32_t other_than = 0;       // a data address the anchor does not count (a known buffer)
};

// The result of one rule: the value, or why there is none (`found` says what
// the probe found instead).
struct ImageResolution {
  bool ok = false;
  uint32_t value = 0;
  std::string found;
};

}  // namespace recomp
