// Driver description data: the model's description file and its companion,
// loaded into private copies, read through a cursor, with their texts,
// attribute items and records. Every status is 16-bit: DDD_OK (0),
// DDD_FAILED (1), DDD_NOT_FOUND (2), DDD_NO_MEMORY (4), DDD_BAD_VERSION (8).
// Blocks handed out (texts, records, arrays) are zero-filled GlobalAlloc
// memory that the caller frees (ddd_FreeRecord, ddd_FreeMemory).
#pragma once

#include <platform/win32.h>

#include <cstddef>

inline constexpr WORD DDD_OK = 0;
inline constexpr WORD DDD_FAILED = 1;
inline constexpr WORD DDD_NOT_FOUND = 2;
inline constexpr WORD DDD_NO_MEMORY = 4;
inline constexpr WORD DDD_BAD_VERSION = 8;

// File kinds and index selectors: 2 names the model file, anything else the
// companion.
inline constexpr WORD DDD_FILE_MODEL = 2;
inline constexpr WORD DDD_FILE_COMPANION = 1;

// Cursor modes of ddd_Seek and key modes of ddd_LocateRecord.
inline constexpr WORD DDD_SEEK_SET = 0;
inline constexpr WORD DDD_SEEK_ADD = 1;
inline constexpr WORD DDD_BY_ID = 0;
inline constexpr WORD DDD_BY_POSITION = 1;

struct TextCache;

// One loaded description file: a private copy of the whole file with its
// read cursor. A model file owns the text cache that its companion shares.
struct DescriptionFile {
  const void* loaded;  // non-null while a file is loaded
  BYTE* data;
  DWORD size;
  DWORD cursor;
  WORD fileKind;        // DDD_FILE_MODEL or DDD_FILE_COMPANION
  DWORD packedVersion;  // ddd_PackVersion of the header's version text
  DWORD formatNumber;
  DescriptionFile* owner;  // the model file, for a companion
  TextCache* cache;
};

// Head of every in-memory record.
struct DescriptionRecord {
  WORD id;
  WORD kind;
  WORD selector;  // index selector the record was located through, else 0
  DescriptionFile* file;
};

// Kind 1: the header of a description file.
struct HeaderRecord : DescriptionRecord {
  LPWSTR text;
  LPWSTR modelName;
  LPWSTR companionName;
  WORD major;
  WORD minor;
  WORD build;
  DWORD formatNumber;
};

// A value stored in the description with its type (the setting value
// types, 7 for a 32-bit float, 128 for a reference to an array record).
// Owned values are blocks of their own (texts, and bools and type-10
// values as 32 bits); others point into the loaded file. After
// ddd_ExpandArrayValue, elementCount elements of length bytes each.
struct TypedValue {
  WORD type;
  WORD length;
  void* value;
  BOOL owned;
  WORD elementCount;
};

// Entries of element lists carry their element kind and owning file.
struct ElementHead {
  WORD kind;
  DescriptionFile* file;
};
struct RecordRef : ElementHead {  // 515
  WORD number;
};
struct Condition : ElementHead {  // 517
  WORD number;
  BYTE op;
  WORD ddmid;
  TypedValue value;
  BOOL hasValue;
};
struct Placement : ElementHead {  // 518
  WORD x;
  WORD y;
  WORD pictureId;
};
struct NumberPair : ElementHead {  // 519
  WORD a;
  WORD b;
};
struct TextElement : ElementHead {  // 520
  LPWSTR text;
};
struct LinkedCondition : ElementHead {  // 521
  Condition condition;
  BYTE link;
};
struct NumberTriple : ElementHead {  // 526
  WORD a;
  WORD b;
  WORD c;
};
struct InlineValue : ElementHead {  // 527
  WORD type;
  WORD length;
  alignas(8) BYTE slot[8];  // the value itself, or for a text its pointer
  BOOL owned;
};

struct PictureBlock {
  WORD size;
  BYTE* bytes;
};

// Kinds 3 and 4.
struct SettingRecord : DescriptionRecord {
  LPWSTR name;
  WORD listStyle;
  WORD defaultPosition;
  WORD reference;
  WORD optionCount;
  RecordRef* options;
  WORD conditionRuleCount;
  RecordRef* conditionRules;
  WORD transitionRuleCount;
  RecordRef* transitionRules;
  WORD pictureId;
  LPWSTR secondText;
};

// Kinds 13 and 14.
struct OptionRecord : DescriptionRecord {
  LPWSTR name;
  WORD linkedKind;
  WORD linkedId;
  WORD pairId;
  WORD conditionRuleCount;
  RecordRef* conditionRules;
  WORD transitionRuleCount;
  RecordRef* transitionRules;
  TypedValue value;
  WORD pictureId;
};

// Kinds 5 and 6.
struct PaperTableRecord : DescriptionRecord {
  LPWSTR name;
  WORD pairId;
  NumberPair first;
  NumberPair second;
  WORD code;
  WORD keyCount;
  RecordRef* keys;
  WORD levelCount;
  RecordRef* levels;
  BYTE flag;
  LPWSTR text;
};

// Kinds 7 and 8.
struct ConstraintRule : DescriptionRecord {
  Condition condition;
  WORD flags;
  LPWSTR text;
  WORD conditionCount;
  LinkedCondition* conditions;
  WORD actionCount;
  Condition* actions;
};

// Kind 9.
struct PicturePlacement : DescriptionRecord {
  WORD conditionCount;
  LinkedCondition* conditions;
  Placement placement;
};

// Kind 10.
struct PaperRecord : DescriptionRecord {
  LPWSTR name;
  WORD auxByte;
  NumberPair size;
  NumberPair maxSize;
  NumberPair printable;
  NumberPair maxPrintable;
  NumberPair margins[2];
  WORD mediaSize;
  WORD auxWord;
  WORD fitMode;
  WORD boundPairId;
  NumberPair bounds[2];
  WORD extra;
};

// Kind 11.
struct DeviceFontRecord : DescriptionRecord {
  LPWSTR name;
  LPWSTR secondName;
  WORD substituteCount;
  LPWSTR* substitutes;
  WORD textCount;
  LPWSTR* texts;
  DWORD metricSize;
  BYTE* metrics;
  WORD extra;
  WORD valueCount;
  InlineValue* values;
};

// Kind 12.
struct PictureRecord : DescriptionRecord {
  BYTE format;
  WORD width;
  WORD height;
  DWORD dibSize;
  BYTE* dib;  // the bitmap without its 14-byte file header
};

// Kind 15.
struct PjlRecord : DescriptionRecord {
  WORD ddmid;
  WORD conditionCount;
  LinkedCondition* conditions;
  LPWSTR command;
  LPWSTR valueText;
  WORD extra;
};

// Kind 16.
struct ByteStringRecord : DescriptionRecord {
  WORD conditionCount;
  LinkedCondition* conditions;
  BYTE byte1;
  BYTE byte2;
  WORD length;
  BYTE* bytes;
};

// Kind 17.
struct PairRecord : DescriptionRecord {
  NumberPair first;
  NumberPair second;
};

// Kind 18.
struct OptionPicture : DescriptionRecord {
  PictureBlock picture;
};

// Kind 19.
struct ValueInfoRecord : DescriptionRecord {
  LPWSTR name;
  BYTE flag;
  LPWSTR text;
};

// Kind 20: the elements point into the loaded file.
struct ArrayRecord : DescriptionRecord {
  WORD unused;
  BYTE elementType;
  WORD elementSize;
  WORD count;
  const BYTE* elements;
};

struct PresetEntry {
  WORD ddmid;
  InlineValue value;
};

// Kind 21.
struct PresetRecord : DescriptionRecord {
  LPWSTR name;
  WORD count;
  PresetEntry* entries;
};

// Kind 22.
struct DeviceQueryRecord : DescriptionRecord {
  WORD group;
  WORD item;
  BYTE valueType;
  WORD valueSize;
  BYTE queryKind;
  WORD flags;
  WORD number;
  WORD textCount;
  TextElement* texts;
  WORD valueCount;
  InlineValue* values;
};

// Kind 23.
struct TripleListRecord : DescriptionRecord {
  WORD conditionCount;
  LinkedCondition* conditions;
  WORD tripleCount;
  NumberTriple* triples;
};

// Kind 517: a condition held on its own.
struct ConditionRecord : DescriptionRecord {
  Condition condition;
};

// Kind 522.
struct PictureBlockRecord : DescriptionRecord {
  PictureBlock picture;
};

// Kind 523: a copy of an option's name, value and picture.
struct OptionValueRecord : DescriptionRecord {
  LPWSTR name;
  void* value;
  WORD valueType;
  WORD valueLength;
  PictureBlockRecord* picture;
};

// ---- Opening, closing, version ----

// Opens the description file at path (extension "DDD") into model and its
// companion, named by the model's header, into companion. On success the
// process-wide format number becomes the model's. Status 1 for bad
// arguments, a wrong extension, a damaged or missing file; 4 out of memory.
WORD ddd_OpenDescription(LPCWSTR path, DescriptionFile* model, DescriptionFile* companion);

// Loads one file: reads it whole, and takes the read-only bytes of an
// earlier load of the same path when they are the same (an open then finds
// them checked). A null owner makes the file a model with a text cache of
// its own; a companion passes its model as owner.
// Status 1 for bad arguments or an unreadable file, 4 out of memory; the
// file is closed again on every failure.
WORD ddd_LoadFile(LPCWSTR path, DescriptionFile* file, DescriptionFile* owner);

// While one lives, a load on this thread of a file that model or companion
// (either may be null or closed) was loaded from takes their loaded bytes
// instead of reading the file again: a call that holds a printer's
// description open lends it to the calls it makes, which open it by the
// printer's handle. Loads on other threads, and loads after the scope
// ends, read the file. The lenders must stay open while the scope lives;
// the bytes live on with whoever took them until the last one closes.
struct DescriptionDb;

class DescriptionShare {
 public:
  DescriptionShare(const DescriptionFile* model, const DescriptionFile* companion);
  // A printer's open description (null lends nothing).
  explicit DescriptionShare(const DescriptionDb* db);
  ~DescriptionShare();
  DescriptionShare(const DescriptionShare&) = delete;
  DescriptionShare& operator=(const DescriptionShare&) = delete;

 private:
  std::size_t lent_ = 0;
};

// Frees the copy (0, or 1 when nothing was loaded); a model also frees its
// text cache and the cache's resource library.
WORD ddd_CloseFile(DescriptionFile* file);

// Closes the companion, then the model; the two results OR-ed.
WORD ddd_ClosePair(DescriptionFile* model, DescriptionFile* companion);

// Reads the 224-byte header into a new kind-1 record (free with
// ddd_FreeRecord). 1 for a damaged header or version text, 4 out of memory.
WORD ddd_ReadHeader(DescriptionFile* file, DescriptionRecord** record);

// Major, minor and build from the version text: the numbers after its first
// ':', each followed by one separator character. 1 when the text is cut
// short or a number is out of range (major, minor 255; build 65535).
WORD ddd_ParseVersionText(const char* text, WORD* major, WORD* minor, WORD* build);

// The big-endian 32-bit number of 4 bytes.
WORD ddd_ReadBigEndian32(const BYTE* bytes, DWORD* value);

// major << 24 | minor << 16 | build.
DWORD ddd_PackVersion(WORD major, WORD minor, WORD build);

// Reads the header and keeps its packed version and format number in the
// file object; 8 when the version lies outside the accepted range.
WORD ddd_CheckVersion(DescriptionFile* file);

// The format number of the last model file opened successfully (0 before).
DWORD ddd_GetFormatNumber();

// ---- Cursor ----
// All answer 1 when the file is null or not loaded, or the cursor would
// leave the file.

WORD ddd_Seek(DescriptionFile* file, WORD mode, DWORD offset);
WORD ddd_Read(DescriptionFile* file, void* destination, DWORD length);
WORD ddd_SeekAttributes(DescriptionFile* file, DWORD offset);
WORD ddd_SeekDirectory(DescriptionFile* file);
// Puts the cursor on kind's index section + extra (callers pass 4, the
// index's count). 2 when the kind has no directory entry.
WORD ddd_SeekKindIndex(DescriptionFile* file, WORD kind, DWORD extra);
// The record count of kind's index in this file; 0 on any failure.
WORD ddd_CountRecords(DescriptionFile* file, WORD kind);

// ---- Record location ----

// Leaves the cursor at the first index entry of kind with that id; 2 when
// there is none.
WORD ddd_FindIndexEntryById(DescriptionFile* file, WORD kind, WORD id);
// Leaves the cursor at the index entry at the 1-based position; 2 past the
// count.
WORD ddd_FindIndexEntryByPosition(DescriptionFile* file, WORD kind, WORD position);
// Finds kind's entry by id (mode DDD_BY_ID) or position (DDD_BY_POSITION)
// in the index of the model (indexFile 2) or the companion, then seeks the
// file the entry's selector names to the record and hands out the selector.
WORD ddd_LocateRecord(WORD mode, DescriptionFile* model, DescriptionFile* companion, WORD indexFile,
                      WORD kind, WORD key, WORD* selector);
// ddd_LocateRecord by id; with option N > 0 (kinds 3 and 4 only) it goes on
// to the setting's N-th option record (kind 13 or 14). 2 past the options.
WORD ddd_LocateRecordOrOption(DescriptionFile* model, DescriptionFile* companion, WORD indexFile,
                              WORD kind, WORD id, WORD option, WORD* selector);

// ---- Texts ----

// Reads the stored text of *length bytes at the cursor into a new UTF-16
// text; *length becomes its byte size with the terminator. 1 for a bad
// argument or a damaged text, 4 when no scratch buffer can be had.
WORD ddd_ReadText(DescriptionFile* file, LPWSTR* text, DWORD* length);
// A resource reference among the *length bytes as a new text; 0 with no
// text when the bytes are no reference; 1 when the reference cannot be
// resolved.
WORD ddd_ReadResourceText(DescriptionFile* file, const BYTE* bytes, LPWSTR* text, DWORD* length);
// Complements the *length bytes in place and converts them from the ANSI
// code page into a new text. 1 when the bytes hold no terminator, 4 out of
// memory.
WORD ddd_DecodeInvertedText(DescriptionFile* file, BYTE* bytes, LPWSTR* text, DWORD* length);
// Makes sure the cache holds the description's own resource library; 1 (and
// resource texts switched off for the pair) when it cannot be loaded.
WORD ddd_LoadResourceModule(DescriptionFile* file);
// One string of another resource library of the driver directory.
WORD ddd_LoadForeignResourceText(LPCWSTR name, WORD identifier, LPWSTR* text, DWORD* length,
                                 DescriptionFile* file);
// A scratch buffer of at least max(bytes, 1024) from the file's cache, or
// null when all four are in use; give it back with ddd_ReleaseScratchBuffer.
BYTE* ddd_TakeScratchBuffer(DescriptionFile* file, DWORD bytes);
void ddd_ReleaseScratchBuffer(DescriptionFile* file, const BYTE* buffer);

// ---- Attribute items ----

// One row of the attribute item table: count 0 = stored in the file,
// element size 0 = stored before each element (texts).
struct AttributeRow {
  DWORD item;
  WORD count;
  WORD elementSize;
};

// Puts the cursor at the start of item (its stored count when it has one);
// null when the item is not below 40 or lies outside the attribute area.
const AttributeRow* ddd_FindAttribute(DescriptionFile* file, WORD item);
// The element count of item; 0 on failure.
WORD ddd_GetAttributeCount(DescriptionFile* file, WORD item);
// Element n of a fixed-size item (element 0 when n is 0 or past the count).
WORD ddd_ReadAttribute(DescriptionFile* file, WORD item, WORD elementSize, WORD n,
                       void* destination);
// ddd_ReadAttribute into a zeroed 32-bit value; 0 on failure.
DWORD ddd_GetAttributeValue(DescriptionFile* file, WORD item, WORD elementSize, WORD n);
// All elements of item in a new block of count x elementSize bytes. 0 with
// count 0 and no block when the block cannot be allocated.
WORD ddd_ReadAttributeArray(DescriptionFile* file, WORD item, WORD elementSize, WORD* count,
                            void** array);
// Text element n of a text item as a new text; 1 when absent.
WORD ddd_ReadAttributeString(DescriptionFile* file, WORD item, WORD n, LPWSTR* text);
LPWSTR ddd_GetAttributeString(DescriptionFile* file, WORD item, WORD n);
// Named texts 0-13 (items 17-22 and the elements of item 36).
WORD ddd_GetNamedString(DescriptionFile* file, WORD kind, LPWSTR* text);
// which 0: the machine registry key path (item 30); 1: the per-user base
// path (item 33).
WORD ddd_GetRegistryPath(DescriptionFile* file, WORD which, LPWSTR* text);
// 1 when the printer setting ddmid (4097-4360) is not supported by the
// model (its bit in item 12 clear), or on any failure; else 0.
WORD ddd_IsFeatureUnsupported(DescriptionFile* model, DescriptionFile* companion, WORD ddmid);
// 1 << (ddmid - 4097) for 4097-4128, else 0.
DWORD ddd_GetFeatureBit(WORD ddmid);

// ---- Records ----

// A zeroed record of kind with its kind and file set; null for an unknown
// kind or out of memory.
DescriptionRecord* ddd_AllocRecord(DescriptionFile* file, WORD kind);
// Frees the record that *recordRef points to with what its kind owns (kind
// -1: the record's own kind; 0: a plain block such as a text) and clears the
// pointer. 1 for a null pointer or a kind that does not match the record.
WORD ddd_FreeRecord(void* recordRef, int kind);
// Frees a block when it is not null; 1.
WORD ddd_FreeMemory(void* block);

// Records by kind and id (with option N > 0: the N-th option of a kind-3/4
// setting), or by 1-based position in the model's index. full = 1 also
// reads the bulky parts (bitmaps, metrics, the rule lists of options).
// The record is parsed in the file its index entry names. On failure the
// output is null.
WORD ddd_GetRecord(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                   WORD id, WORD option, DescriptionRecord** record);
WORD ddd_GetRecordById(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                       WORD id, WORD option, DescriptionRecord** record);
WORD ddd_GetRecordByIndex(WORD full, DescriptionFile* model, DescriptionFile* companion, WORD kind,
                          WORD position, DescriptionRecord** record);
// Parses the record of kind at the cursor of file; 1 for a kind without a
// parser.
WORD ddd_ParseRecord(WORD full, DescriptionFile* file, DescriptionFile* model,
                     DescriptionFile* companion, WORD kind, DescriptionRecord** record);

// Field readers (they advance the cursor).
WORD ddd_ReadElementList(WORD elementKind, DescriptionFile* file, WORD* count, void** array);
WORD ddd_ReadRef(DescriptionFile* file, RecordRef* ref);
WORD ddd_ReadNumberPair(DescriptionFile* file, NumberPair* pair);
WORD ddd_ReadPlacement(DescriptionFile* file, Placement* placement);
WORD ddd_ReadCondition(DescriptionFile* file, Condition* condition);
WORD ddd_ReadTypedValue(DescriptionFile* file, TypedValue* value);
WORD ddd_ReadInlineValue(DescriptionFile* file, WORD* type, WORD* length, BYTE* slot, BOOL* owned);
// A typed value as a block of its own (null for an empty value).
WORD ddd_ReadTypedValueCopy(DescriptionFile* file, WORD* type, WORD* length, void** copy);
// Turns a value of type 128 into the array it names (position in the
// kind-20 index of the value's file); other values are left alone.
WORD ddd_ExpandArrayValue(DescriptionFile* file, TypedValue* value);

// The name of a record of kinds 3-6, 10, 11, 13, 14 (owned by the record).
LPCWSTR ddd_GetRecordName(const DescriptionRecord* record);
// Reads the name of the record at the cursor without parsing it; 2 when it
// has none.
WORD ddd_ReadRecordName(DescriptionFile* file, WORD kind, LPWSTR* text);
// Locates (with option descent) and reads a record's name.
WORD ddd_GetRecordString(DescriptionFile* model, DescriptionFile* companion, WORD kind, WORD id,
                         WORD option, LPWSTR* text);
// The record an option (kind 13 or 14) links to, and its kind.
WORD ddd_GetLinkedRecord(WORD full, DescriptionFile* model, DescriptionFile* companion,
                         const DescriptionRecord* option, WORD* kind, DescriptionRecord** record);
// Frees the blocks that the first 8 bytes of each 16-byte entry point to,
// then the array; 0 for a zero count or null array, else 1.
WORD ddd_FreeRecordArray(WORD count, void* array);

// ---- Settings and options ----
//
// A value passed with a DDMID is a typed value slot: 64 bits holding the
// number in its low bytes, or for a text (type 6) the text's address.

// Pseudo-DDMIDs of records that belong to no setting; their value is the
// record id.
inline constexpr WORD DDD_ID_PAPER = 0x8001;         // kind 10
inline constexpr WORD DDD_ID_SOURCE_TABLE = 0x8002;  // kind 5
inline constexpr WORD DDD_ID_BIN_TABLE = 0x8003;     // kind 6
inline constexpr WORD DDD_ID_VALUE_INFO = 0x800B;    // kind 19

// The record kind and id that hold ddmid (the pseudo-DDMIDs take their id
// from the low 16 bits of value, 0 without one). Always 1.
WORD ddd_MapSettingToRecord(WORD ddmid, const ULONGLONG* value, WORD* kind, WORD* id);
// The record of ddmid: for a setting (kinds 3, 4) with a value the option
// holding that value (kind 13/14), without one the setting record; for the
// other kinds the mapped record. For DDMIDs 1 and 259 *record is a new
// copy of the header's model name text and *kind is 0 (free it as a plain
// block). On failure both outputs are cleared.
WORD ddd_FindSettingRecord(WORD full, DescriptionFile* model, DescriptionFile* companion,
                           WORD ddmid, const ULONGLONG* value, WORD* kind,
                           DescriptionRecord** record);
// The first option of a setting record whose value equals value, compared
// by the option's value type (texts with case, floats never when NaN).
// 1 when the record is no setting, 2 when no option matches.
WORD ddd_FindOptionByValue(WORD full, DescriptionFile* model, DescriptionFile* companion,
                           const DescriptionRecord* setting, const ULONGLONG* value, WORD* kind,
                           DescriptionRecord** option);
// The option at the 1-based position of a setting record (with useDefault
// at its default position). 1 when the record is no setting or the
// position is 0, 2 past the option count.
WORD ddd_GetSettingOption(WORD full, WORD useDefault, DescriptionFile* model,
                          DescriptionFile* companion, const DescriptionRecord* setting,
                          WORD position, WORD* kind, DescriptionRecord** option);
// For a setting the option at position (kind 13/14); for the paper, paper
// source and bin pseudo-DDMIDs the record at that position of their index.
// 1 for position 0, 2 past the end or for a DDMID of another kind.
WORD ddd_GetOptionByPosition(WORD full, DescriptionFile* model, DescriptionFile* companion,
                             WORD ddmid, WORD position, WORD* kind, DescriptionRecord** record);
// A new copy of the name of the record ddd_FindSettingRecord finds; 2 when
// that record has no name.
WORD ddd_GetOptionName(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                       const ULONGLONG* value, LPWSTR* text);
// The value of a setting's default option read straight from the file: a
// new block (null for an empty value) and its type. 1 for a DDMID that is
// no setting or a setting without a valid default position.
WORD ddd_ReadSettingDefault(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                            void** value, WORD* type);
// ddd_ReadSettingDefault, then the locale's say: the paper size of letter
// countries (settings 8 and 1824, when the model lets the paper region
// follow the locale) and the region code and flag (4356, 4358).
WORD ddd_ReadDefaultValue(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                          void** value, WORD* type);
// New copies of a record's name and value: settings (no value, type 0),
// paper tables and papers (the id, type 3), options (their value and
// type). 1 for other kinds, 4 out of memory; outputs cleared on failure.
WORD ddd_CopyNameAndValue(DescriptionFile* model, DescriptionFile* companion,
                          const DescriptionRecord* record, LPWSTR* name, void** value, WORD* type);
// A new OptionValueRecord (kind 523) of option position of ddmid, or with
// position 0 of the setting itself, with the picture of a setting or
// option when it has one. 1 for a null output or description.
WORD ddd_BuildOptionValueRecord(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                                WORD position, DescriptionRecord** record);
// New copies of the name and value of option position of ddmid; 1 for
// position 0 or a null output.
WORD ddd_GetOptionValueCopy(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                            WORD position, LPWSTR* name, void** value, WORD* type);
// A new PictureBlock record (kind 522) copied from the OptionPicture of a
// setting or option. 2 when it names none, 1 for other kinds.
WORD ddd_GetOptionPicture(DescriptionFile* model, DescriptionFile* companion,
                          const DescriptionRecord* record, PictureBlockRecord** picture);
// Copies a picture block with a new copy of its bytes; 4 out of memory.
WORD ddd_CopyPictureBlock(DescriptionFile* file, PictureBlock* destination,
                          const PictureBlock* source);

// ---- Paper and resolution lists ----

struct DescriptionDb;
struct SettingsBuffer;
struct PrinterData;

// One paper of the paper list. code: the paper code, or the 1-based number
// of the spooler form that carries the paper's name. Sizes in 0.1 mm.
struct PaperListEntry {
  WORD code;
  WCHAR name[65];
  LONG width;
  LONG length;
};
static_assert(sizeof(PaperListEntry) == 140 && offsetof(PaperListEntry, name) == 2 &&
              offsetof(PaperListEntry, width) == 132);

// One resolution: the low and high halves of an option value of setting 14
// (dmYResolution low, dmPrintQuality high).
struct ResolutionEntry {
  WORD low;
  WORD high;
};
static_assert(sizeof(ResolutionEntry) == 4);

// The papers of the paper size setting (one entry per option) merged with
// the printer's spooler forms, user-defined papers named by the user's
// names in settings and printerData. Answers the option count, writing
// nothing when entries is null or the forms cannot be enumerated; 0 when
// the setting, an option, its paper, a user paper's name or the resource
// container cannot be read (entries already written stay written).
WORD ddd_BuildPaperList(HANDLE printer, SettingsBuffer* settings, PrinterData* printerData,
                        DescriptionDb* db, PaperListEntry* entries);
// The resolutions of setting 14, one entry per option; the option count
// with a null array; 0 on any failure.
WORD ddd_GetResolutionList(DescriptionDb* db, ResolutionEntry* entries);

// ---- Paper tables, papers, pictures, fonts, presets ----

// The two pairs of PairRecord id from the model's index.
WORD ddd_GetPairs(DescriptionFile* model, DescriptionFile* companion, WORD id, NumberPair* first,
                  NumberPair* second);
const NumberPair* ddd_GetPaperSize(const DescriptionRecord* paper);
const NumberPair* ddd_GetPaperMaxSize(const DescriptionRecord* paper);
const NumberPair* ddd_GetPaperPrintableSize(const DescriptionRecord* paper);
const NumberPair* ddd_GetPaperMaxPrintableSize(const DescriptionRecord* paper);
WORD ddd_GetPaperMargins(const DescriptionRecord* paper, NumberPair* first, NumberPair* second);

const NumberPair* ddd_GetKind5PairA(const DescriptionRecord* record);
const NumberPair* ddd_GetKind5PairB(const DescriptionRecord* record);
WORD ddd_GetKind5Item(const DescriptionRecord* record, WORD n, WORD* key);
WORD ddd_GetKind5Value(const DescriptionRecord* record, WORD n, WORD* level);

// x, y and a new copy of the bitmap (DIB) of a kind-9 placement's picture.
WORD ddd_GetPictureLayout(DescriptionFile* model, DescriptionFile* companion,
                          const DescriptionRecord* placement, WORD* x, WORD* y, BYTE** bitmap);
// The bitmap of the model's default picture (item 1), a new block.
BYTE* ddd_GetDefaultPicture(DescriptionFile* model, DescriptionFile* companion, WORD* width,
                            WORD* height);
// One gray byte per 3-byte pixel.
void ddd_ConvertRgbToGray(const BYTE* rgb, BYTE* gray, WORD width, WORD rows);

WORD ddd_GetListEntry(const DescriptionRecord* record, WORD n, LPCWSTR* text);
const BYTE* ddd_GetKind11Data(const DescriptionRecord* record);
WORD ddd_GetItemCount(const DescriptionRecord* record, WORD* count);
WORD ddd_GetItemValue(const DescriptionRecord* record, WORD n, WORD* length, WORD* type,
                      const void** value);
WORD ddd_GetListString(const DescriptionRecord* record, WORD n, LPCWSTR* text);
WORD ddd_GetKind19Flag(const DescriptionRecord* record, BYTE* flag);
WORD ddd_GetPresetValueCount(const DescriptionRecord* record, WORD* count);
WORD ddd_GetPresetValue(const DescriptionRecord* record, WORD n, WORD* ddmid, WORD* length,
                        WORD* type, const void** value);
WORD ddd_GetRecordExtra(const DescriptionRecord* record, WORD* word);
LPCWSTR ddd_GetPjlCommand(const DescriptionRecord* record);
LPCWSTR ddd_GetPjlText(const DescriptionRecord* record);
