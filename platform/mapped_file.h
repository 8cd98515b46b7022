#pragma once
// A read-only view of a regular file's bytes, mapped instead of copied into a fresh
// buffer where the system allows it: a large project or table then costs no new pages
// for its text, only those of the page cache it already sits in. The pages a reader has
// touched count as the process's resident memory until release_resident_pages. A zero
// byte follows the bytes, as it follows a text read into memory.
//
// Another program may shrink the file, or the disk fail, while the view is read. The
// pages that can no longer be read then read as zeros and `intact()` turns false,
// instead of the process being ended by a bus error; the caller reads the file the
// ordinary way after that, so the result is what a plain read would have given.

#include <cstddef>
#include <memory>

namespace varonite {

class MappedFile {
public:
    // The first `size` bytes of the open file `descriptor`, or nothing when the file
    // cannot be mapped here (an empty file, another size than `size`, a system or
    // file system without mappings). Never throws for a file it cannot map. The
    // descriptor stays open, and is not closed by the view, while the view lives.
    static std::unique_ptr<MappedFile> map(int descriptor, std::size_t size);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return _data; }
    std::size_t size() const { return _size; }
    // False once a page of the view could not be read, or when the file no longer
    // has the size it was mapped with.
    bool intact() const;
    // Whether the view lost bytes of the file: a page could not be read, or the file is
    // now shorter than the view. A file that only grew keeps the view's bytes.
    bool cut_short() const;
    // Reads the pages of [from, to) into the view at once, from the system's cache or the
    // disk, rather than one fault after another as they are read; a hint only.
    void fault_in(std::size_t from, std::size_t to) const;
    // Lets the process's resident memory go of the pages read so far. The bytes stay
    // the file's: a page read again comes back from the file (most often still in the
    // system's cache), so a reader may call this at any time, however far it has got.
    void release_resident_pages() const;
    // Asks the system to read the file into its cache from the start on, ahead of a
    // reader that goes through it in order, on a thread that runs only while the
    // processors are otherwise idle. From a cold disk a reader's faults would otherwise
    // wait on one read-ahead window after another; the whole file read in order at the
    // disk's pace overlaps the reading instead. Nothing is asked for a file that is in
    // the cache already, or that takes more than a quarter of the machine's memory.
    // A hint only: it stops when the view goes.
    void read_ahead();

private:
    struct ReadAhead;
    void stop_reading_ahead();
    MappedFile(int descriptor, const char* data, std::size_t size, std::size_t mapped, int guard);

    int _descriptor;
    const char* _data;
    std::size_t _size;
    std::size_t _mapped;  // whole pages of the file; a page of zeros follows them
    int _guard;           // its slot among the guarded ranges
    std::unique_ptr<ReadAhead> _read_ahead;
};

}  // namespace varonite
