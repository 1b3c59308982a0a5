/*
 * Implements the HID backend on libusb. Devices are found by scanning the device list for
 * HID-class interfaces, each named by a path built from bus, port numbers, address and interface
 * number; Open scans again for that path. The shared Impl holds the libusb context, a change flag
 * and a wake callback. A watcher thread either pumps hot-plug events or compares the set of paths
 * once a second; both, like a handle that finds its device gone, call RaiseChange. Handles share
 * Impl through shared_ptr, so libusb_exit runs when the last of the backend and its handles goes.
 */
#include "platform/libusb_hid_backend.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/utf8.h"

namespace vellisk {

namespace {

// Passed to every transfer; a transfer that takes longer gives kHidErrTimedOut.
constexpr unsigned kTransferTimeoutMs = 1000;  // one report or one descriptor request
constexpr int kListPollMs = 1000;              // device-list comparison without hot-plug
constexpr std::uint16_t kDefaultLangId = 0x0409;

// Raw string descriptor; returns the byte count after the header or a libusb error (< 0).
int RawStringDescriptor(libusb_device_handle* h, int index, std::uint16_t langId, std::uint8_t* buf, int size) {
    const int r = libusb_get_string_descriptor(h, static_cast<std::uint8_t>(index), langId, buf, size);
    if (r < 0) return r;
    // A reply too short to hold the header, or of another type, counts as an I/O error.
    if (r < 2 || buf[1] != LIBUSB_DT_STRING) return LIBUSB_ERROR_IO;
    // A descriptor's first byte is its length and its second byte its type. The length is clipped
    // to the bytes received: r = 10 with buf[0] = 8 gives 6 payload bytes.
    const int len = std::min<int>(r, buf[0]);
    return std::max(0, len - 2);
}

std::uint16_t LanguageOf(libusb_device_handle* h) {
    std::uint8_t buf[255];
    // String descriptor 0 lists language IDs; the first one, read little-endian from bytes 2 and
    // 3, is used, and a reply without one falls back to kDefaultLangId.
    const int n = RawStringDescriptor(h, 0, 0, buf, sizeof buf);
    if (n >= 2) return static_cast<std::uint16_t>(buf[2] | (buf[3] << 8));
    return kDefaultLangId;
}

std::string IdentityString(libusb_device_handle* h, int index, std::uint16_t langId) {
    // Index 0 means the device has no such string, so no request is made.
    if (index == 0) return {};
    std::uint8_t buf[255];
    const int n = RawStringDescriptor(h, index, langId, buf, sizeof buf);
    if (n <= 0) return {};
    // The payload after the two header bytes is the string's UTF-16 text.
    return Utf16ToUtf8(std::string_view(reinterpret_cast<const char*>(buf + 2), static_cast<std::size_t>(n)),
                       {.stopAtZero = true});
}

// Where an interface sits: bus, port path and address of its device, and the interface number.
struct Location {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    int iface = 0;
    std::uint8_t outEndpoint = 0;  // interrupt OUT endpoint, 0 when the interface has none
};

// Example: bus 1, ports 2 then 3, address 7, interface 0 give "usb:1-2.3@7:0".
std::string PathOf(libusb_device* dev, int iface) {
    std::uint8_t ports[8];
    // At most 8 port numbers are read; a negative result (an error) or no ports gives the single
    // '0' below.
    const int n = libusb_get_port_numbers(dev, ports, 8);
    std::string path = "usb:" + std::to_string(libusb_get_bus_number(dev)) + "-";
    for (int i = 0; i < n; ++i) {
        if (i) path += '.';
        path += std::to_string(ports[i]);
    }
    if (n <= 0) path += '0';
    path += '@' + std::to_string(libusb_get_device_address(dev)) + ':' + std::to_string(iface);
    return path;
}

}  // namespace

// INVALID_PARAM and NOT_SUPPORTED share one code; every code not listed becomes kHidErrIoDevice.
int HidErrorFromLibusb(int e) {
    switch (e) {
        case LIBUSB_SUCCESS: return kHidOk;
        case LIBUSB_ERROR_ACCESS: return kHidErrAccessDenied;
        case LIBUSB_ERROR_NO_DEVICE: return kHidErrDeviceGone;
        case LIBUSB_ERROR_NOT_FOUND: return kHidErrFileNotFound;
        case LIBUSB_ERROR_BUSY: return kHidErrBusy;
        case LIBUSB_ERROR_NO_MEM: return kHidErrNotEnoughMemory;
        case LIBUSB_ERROR_INVALID_PARAM:
        case LIBUSB_ERROR_NOT_SUPPORTED: return kHidErrInvalidParameter;
        case LIBUSB_ERROR_TIMEOUT: return kHidErrTimedOut;
        // I/O, stall, overflow, interrupted: the transfer did not get through
        default: return kHidErrIoDevice;
    }
}

// State shared by the backend, its watcher thread, the hot-plug callback and every open handle.
struct LibusbHidBackend::Impl {
    ~Impl() {
        if (ctx) libusb_exit(ctx);
    }

    libusb_context* ctx = nullptr;
    std::string initError;
    // Set by RaiseChange and cleared by TakeDeviceChange's exchange, so several changes between
    // two takes are seen as one.
    std::atomic<bool> changePending{false};
    std::mutex wakeMutex;
    // Set from the caller's thread and read from the watcher, hot-plug and handle paths, so it is
    // only touched under wakeMutex.
    std::function<void()> wake;

    bool hotplug = false;
    libusb_hotplug_callback_handle hotplugHandle{};
    std::thread watcher;
    std::atomic<bool> stop{false};
    std::mutex stopMutex;
    std::condition_variable stopCv;

    // The flag is set before the wake runs, so a reader the wake calls finds it set.
    void RaiseChange() {
        changePending = true;
        std::function<void()> w;
        {
            std::lock_guard lock(wakeMutex);
            // Copied under the lock and called after it is released, so the callback may call
            // SetDeviceChangeWake without deadlock and the mutex is not held while the callback
            // runs.
            w = wake;
        }
        if (w) w();
    }

    // Interfaces present now, by path.
    std::vector<std::pair<HidDeviceInfo, Location>> Scan(bool readIdentity) {
        // With readIdentity each device is opened to read its strings; without it only descriptors
        // are read, which the watcher and Open use.
        std::vector<std::pair<HidDeviceInfo, Location>> found;
        if (!ctx) return found;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        if (count < 0) return found;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device* dev = list[i];
            libusb_device_descriptor dd{};
            if (libusb_get_device_descriptor(dev, &dd) != 0) continue;
            libusb_config_descriptor* cfg = nullptr;
            // A device whose active configuration cannot be read is left out.
            if (libusb_get_active_config_descriptor(dev, &cfg) != 0 || !cfg) continue;
            std::vector<Location> hidIfaces;
            for (int k = 0; k < cfg->bNumInterfaces; ++k) {
                const libusb_interface& itf = cfg->interface[k];
                if (itf.num_altsetting < 1) continue;
                // Only the first alternate setting of an interface is looked at.
                const libusb_interface_descriptor& alt = itf.altsetting[0];
                if (alt.bInterfaceClass != LIBUSB_CLASS_HID) continue;
                Location loc;
                loc.bus = libusb_get_bus_number(dev);
                loc.address = libusb_get_device_address(dev);
                loc.iface = alt.bInterfaceNumber;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                    if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT &&
                        (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_INTERRUPT) {
                        // When an interface has several interrupt OUT endpoints, the last one
                        // listed is kept.
                        loc.outEndpoint = ep.bEndpointAddress;
                    }
                }
                hidIfaces.push_back(loc);
            }
            libusb_free_config_descriptor(cfg);
            if (hidIfaces.empty()) continue;

            HidDeviceInfo base;
            base.VendorId = dd.idVendor;
            base.ProductId = dd.idProduct;
            base.VersionNumber = dd.bcdDevice;
            if (readIdentity) {
                libusb_device_handle* h = nullptr;
                if (libusb_open(dev, &h) == 0 && h) {
                    const std::uint16_t lang = LanguageOf(h);
                    base.Manufacturer = IdentityString(h, dd.iManufacturer, lang);
                    base.Product = IdentityString(h, dd.iProduct, lang);
                    base.Serial = IdentityString(h, dd.iSerialNumber, lang);
                    libusb_close(h);
                } else {
                    // The device cannot be opened: its strings stay empty and it is marked not
                    // Readable.
                    base.Readable = false;
                }
            }
            // One entry per HID interface, each with the device's own identity fields.
            for (const Location& loc : hidIfaces) {
                HidDeviceInfo info = base;
                info.Path = PathOf(dev, loc.iface);
                found.emplace_back(std::move(info), loc);
            }
        }
        // The 1 drops the list's reference to each device; no device from the list is used after
        // this.
        libusb_free_device_list(list, 1);
        return found;
    }

    void Watch() {
        // Hot-plug mode: each pass waits at most 200 ms for events, so stop is seen within about
        // that time; OnHotplug runs from this call on this thread.
        if (hotplug) {
            while (!stop) {
                timeval tv{0, 200000};
                libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
            }
            return;
        }
        auto keys = [this] {
            std::set<std::string> s;
            for (auto& [info, loc] : Scan(false)) s.insert(info.Path);
            return s;
        };
        std::set<std::string> last = keys();
        std::unique_lock lock(stopMutex);
        while (!stop) {
            // The predicate ends the wait early when the destructor sets stop; the lock is held
            // only while waiting, so the scan below never blocks the destructor.
            stopCv.wait_for(lock, std::chrono::milliseconds(kListPollMs), [this] { return stop.load(); });
            if (stop) break;
            lock.unlock();
            std::set<std::string> now = keys();
            // A path that came, went or changed bus, port or address counts as a change.
            if (now != last) {
                last = std::move(now);
                RaiseChange();
            }
            lock.lock();
        }
    }
};

namespace {

int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event, void* user) {
    static_cast<LibusbHidBackend::Impl*>(user)->RaiseChange();
    return 0;  // stay registered
}

class LibusbHidHandle : public HidHandle {
public:
    LibusbHidHandle(std::shared_ptr<LibusbHidBackend::Impl> impl, libusb_device_handle* h, Location loc)
        : impl_(std::move(impl)), h_(h), loc_(loc) {
        // Auto-detach lets the claim in WriteReport take the interface from a kernel driver; the
        // language is read once for every ReadIndexedString.
        libusb_set_auto_detach_kernel_driver(h_, 1);
        langId_ = LanguageOf(h_);
    }
    ~LibusbHidHandle() override {
        // An interface is released only if a write claimed it.
        if (claimed_) libusb_release_interface(h_, loc_.iface);
        libusb_close(h_);
    }

    int WriteReport(std::span<const std::uint8_t> report) override {
        if (report.empty()) return kHidErrInvalidParameter;
        if (!claimed_) {
            // The interface is claimed on the first write and kept until the handle goes.
            const int r = libusb_claim_interface(h_, loc_.iface);
            if (r != 0) return Fail(r);
            claimed_ = true;
        }
        // Report number 0 means the device uses no numbered reports: it is not sent.
        const std::uint8_t id = report[0];
        // Example: {0, 5, 6} sends {5, 6}; with report number 3, {3, 5, 6} is sent whole.
        std::span<const std::uint8_t> data = id == 0 ? report.subspan(1) : report;
        // libusb wants a writable buffer; one kept with the handle serves every report.
        std::vector<std::uint8_t>& buf = reportBuffer_;
        buf.assign(data.begin(), data.end());
        if (loc_.outEndpoint != 0) {
            int sent = 0;
            const int r = libusb_interrupt_transfer(h_, loc_.outEndpoint, buf.data(), static_cast<int>(buf.size()),
                                                    &sent, kTransferTimeoutMs);
            if (r != 0) return Fail(r);
            // a report that went out only in part is not a sent report
            return sent == static_cast<int>(buf.size()) ? kHidOk : kHidErrIoDevice;
        }
        // Without an interrupt OUT endpoint the report goes as a HID SET_REPORT request: wValue
        // holds report type 2 (output) in its high byte and the report number in its low byte,
        // wIndex the interface.
        const int r = libusb_control_transfer(
            h_, static_cast<std::uint8_t>(0x21) /* host to device, class, interface */, 0x09 /* SET_REPORT */,
            static_cast<std::uint16_t>((2 << 8) | id), static_cast<std::uint16_t>(loc_.iface), buf.data(),
            static_cast<std::uint16_t>(buf.size()), kTransferTimeoutMs);
        if (r < 0) return Fail(r);
        // The control transfer returns the count of bytes sent; fewer than the report's size count
        // as an I/O error.
        return r == static_cast<int>(buf.size()) ? kHidOk : kHidErrIoDevice;
    }

    int ReadIndexedString(int index, std::span<std::uint8_t> out, std::size_t& got) override {
        got = 0;
        // A descriptor index is one byte, so only 0 to 255 can be asked for.
        if (index < 0 || index > 255) return kHidErrInvalidParameter;
        std::uint8_t buf[255];
        const int n = RawStringDescriptor(h_, index, langId_, buf, sizeof buf);
        if (n < 0) return Fail(n);
        // The raw UTF-16 payload is copied, cut to the size of out; got tells how many bytes.
        got = std::min<std::size_t>(static_cast<std::size_t>(n), out.size());
        std::memcpy(out.data(), buf + 2, got);
        return kHidOk;
    }

private:
    int Fail(int libusbError) {
        // A vanished device raises the change flag, so the caller scans again.
        if (libusbError == LIBUSB_ERROR_NO_DEVICE) impl_->RaiseChange();
        return HidErrorFromLibusb(libusbError);
    }

    std::shared_ptr<LibusbHidBackend::Impl> impl_;
    libusb_device_handle* h_;
    Location loc_;
    std::uint16_t langId_ = kDefaultLangId;
    bool claimed_ = false;
    std::vector<std::uint8_t> reportBuffer_;
};

}  // namespace

LibusbHidBackend::LibusbHidBackend() : impl_(std::make_shared<Impl>()) {
    // When libusb cannot start, ctx stays null and no watcher runs: Available is false, Enumerate
    // finds nothing and Open gives kHidErrFileNotFound.
    const int r = libusb_init(&impl_->ctx);
    if (r != 0) {
        impl_->ctx = nullptr;
        impl_->initError = std::string("USB support could not be started: ") + libusb_strerror(r);
        return;
    }
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        const int h = libusb_hotplug_register_callback(
            impl_->ctx,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            OnHotplug, impl_.get(), &impl_->hotplugHandle);
        // A failed registration leaves hotplug false, and the watcher then polls the device list.
        impl_->hotplug = h == LIBUSB_SUCCESS;
    }
    // The thread gets a raw pointer to Impl; the destructor joins it before the backend's own
    // reference to impl_ can go.
    impl_->watcher = std::thread([impl = impl_.get()] { impl->Watch(); });
}

LibusbHidBackend::~LibusbHidBackend() {
    {
        // stop is set under stopMutex so the polling watcher cannot test its predicate and start
        // waiting between the store and the notify, which would lose the wake-up.
        std::lock_guard lock(impl_->stopMutex);
        impl_->stop = true;
    }
    impl_->stopCv.notify_all();
    if (impl_->hotplug) libusb_hotplug_deregister_callback(impl_->ctx, impl_->hotplugHandle);
    if (impl_->watcher.joinable()) impl_->watcher.join();
    {
        std::lock_guard lock(impl_->wakeMutex);
        // Handles that outlive the backend can still call RaiseChange; with wake cleared they only
        // set the flag.
        impl_->wake = nullptr;
    }
    // The context goes with the last open handle (handles keep the shared state alive).
}

bool LibusbHidBackend::Available() const { return impl_->ctx != nullptr; }
std::string LibusbHidBackend::InitError() const { return impl_->initError; }

std::vector<HidDeviceInfo> LibusbHidBackend::Enumerate() {
    std::vector<HidDeviceInfo> out;
    // Scan(true) opens every HID device to read its identity strings.
    for (auto& [info, loc] : impl_->Scan(true)) out.push_back(std::move(info));
    return out;
}

std::unique_ptr<HidHandle> LibusbHidBackend::Open(const std::string& path, int& error) {
    error = kHidOk;
    if (!impl_->ctx) {
        error = kHidErrFileNotFound;
        return nullptr;
    }
    libusb_device** list = nullptr;
    // This list serves to find the device matched by path; Scan takes its own list, so a device
    // that leaves in between is not found.
    const ssize_t count = libusb_get_device_list(impl_->ctx, &list);
    if (count < 0) {
        error = HidErrorFromLibusb(static_cast<int>(count));
        return nullptr;
    }
    std::unique_ptr<HidHandle> result;
    // Stays kHidErrFileNotFound when no interface has the path or no device in the list has its
    // bus and address.
    error = kHidErrFileNotFound;
    for (auto& [info, loc] : impl_->Scan(false)) {
        if (info.Path != path) continue;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device* dev = list[i];
            // The path's device is found again by bus and address.
            if (libusb_get_bus_number(dev) != loc.bus || libusb_get_device_address(dev) != loc.address) continue;
            libusb_device_handle* h = nullptr;
            const int r = libusb_open(dev, &h);
            if (r != 0 || !h) {
                error = HidErrorFromLibusb(r);
                break;
            }
            result = std::make_unique<LibusbHidHandle>(impl_, h, loc);
            error = kHidOk;
            break;
        }
        // Only the first interface with the path is tried.
        break;
    }
    libusb_free_device_list(list, 1);
    return result;
}

// The exchange reads and clears the flag in one step, so a change raised meanwhile is not lost.
bool LibusbHidBackend::TakeDeviceChange() { return impl_->changePending.exchange(false); }

void LibusbHidBackend::SetDeviceChangeWake(std::function<void()> wake) {
    std::lock_guard lock(impl_->wakeMutex);
    impl_->wake = std::move(wake);
}

}  // namespace vellisk
