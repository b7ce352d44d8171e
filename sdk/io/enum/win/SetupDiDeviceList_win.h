// A SetupAPI device information list, destroyed with its scope, for the Windows enumerators.
// Include after <windows.h> and <setupapi.h>.
#ifndef VK_IO_ENUM_SETUPDIDEVICELIST_WIN_H
#define VK_IO_ENUM_SETUPDIDEVICELIST_WIN_H

class SetupDiDeviceList {
public:
    explicit SetupDiDeviceList(HDEVINFO list) : list_(list) {}
    ~SetupDiDeviceList() {
        if (list_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(list_);
    }
    SetupDiDeviceList(const SetupDiDeviceList&) = delete;
    SetupDiDeviceList& operator=(const SetupDiDeviceList&) = delete;
    HDEVINFO Get() const { return list_; }
    bool Valid() const { return list_ != INVALID_HANDLE_VALUE; }

private:
    HDEVINFO list_;
};

#endif
