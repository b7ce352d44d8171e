/**
 * @file vkprinter.h
 * The flat C call interface of the printer SDK.
 *
 * Every function works on an opaque PrinterHandle that one of the Port_Open* calls creates.
 * A handle stays valid until Port_Close; after that every call with the stale pointer returns
 * its failure value (null, 0, -1 or nothing) and never dereferences it. A handle is an opaque
 * token, not an address: no later open in the process returns the same value, so a stale
 * handle never reaches a port opened after it.
 *
 * Results: opens return a handle or null. Calls that report success return 1 or 0. Calls
 * that return a count or a status return it, or -1 for an invalid handle. Port operations
 * use -1 for a port that is not open or a transport failure, -2 for a command written only
 * in part, -3 for a failed read and -4 for no reply before the deadline. After a failure,
 * Port_GetLastError and Port_GetLastErrorText tell the calling thread why.
 *
 * Texts: 8-bit texts are const char* and zero-terminated. UTF-16 texts are const char16_t*,
 * zero-terminated, in host byte order (never wchar_t, which is 32 bits on Linux; on Windows
 * the two are the same 16-bit units, so a const wchar_t* text can be passed with a cast).
 *
 * Platforms: the library is libvkprinter.so on Linux and vkprinter.dll (with its import
 * library) on 32- and 64-bit Windows, with the same calls. Where a call's port names or lists
 * differ, its description gives both forms.
 *
 * Threads: any call may come from any thread. A handle is kept alive for the duration of every
 * call that uses it, so Port_Close on one thread while another thread writes on the same
 * handle is safe: the port closes at once, the write returns or fails, and the handle is
 * freed when the last call releases it. Calls on one handle are not serialised against each
 * other, except that the bytes of one write (one command) are never split by another
 * thread's write; a caller that needs commands from two threads to stay in order must order
 * them itself. Callbacks run on the SDK's own threads (a port's reader thread, the thread
 * that closes the port) and should only hand the event on. A received or closed callback may
 * call Port_Close on its own handle: the port closes, the closed callback fires once, and
 * the handle is freed after the callback returns.
 */
#ifndef VKPRINTER_H
#define VKPRINTER_H

#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#include <uchar.h>
#endif

/**
 * @def VKPRINTER_API
 * Marks each call of the interface: exported while the library itself is built, imported from
 * the DLL by Windows programs, plain elsewhere. Programs never define it.
 */
#if defined(_WIN32)
#if defined(VKPRINTER_BUILDING)
#define VKPRINTER_API __declspec(dllexport)
#else
#define VKPRINTER_API __declspec(dllimport)
#endif
#elif defined(VKPRINTER_BUILDING)
#define VKPRINTER_API __attribute__((visibility("default")))
#else
#define VKPRINTER_API
#endif

/** @addtogroup basics
 *  @{ */

/*
 * The version of this header. Port_GetVersion gives the version of the library actually
 * loaded, which may be newer than the header a program was built with.
 */
#define VKPRINTER_VERSION_MAJOR 0        /**< incompatible changes of the call interface */
#define VKPRINTER_VERSION_MINOR 1        /**< new calls, compatible */
#define VKPRINTER_VERSION_PATCH 0        /**< mends only */
#define VKPRINTER_VERSION_STRING "0.1.0" /**< "MAJOR.MINOR.PATCH", as Port_GetVersion gives it */

#ifdef __cplusplus
extern "C" {
#endif

/** Opaque printer handle; created by the Port_Open* calls, given up by Port_Close. */
typedef struct PrinterHandle PrinterHandle;

/**
 * Called on the port's reader thread with bytes the printer sent.
 * @param bytes the received bytes (valid only during the call)
 * @param count number of bytes
 * @param user the user word given to Port_SetReceivedCallback
 * @return ignored
 */
typedef int (*ReceivedCallback)(const unsigned char* bytes, int count, void* user);

/** Called on the writing thread with the bytes a write handed to the port. */
typedef void (*WrittenCallback)(const unsigned char* bytes, int count, void* user);

/** Called once on the closing thread when the open port is closed. */
typedef void (*ClosedCallback)(void* user);

/** Reports one network printer found by discovery (all texts 8-bit). */
typedef void (*NetPrinterCallback)(const char* localIp, const char* mac, const char* ip,
                                   const char* name, void* user);

/** Reports one network printer found by discovery (all texts UTF-16). */
typedef void (*NetPrinterCallbackW)(const char16_t* localIp, const char16_t* mac,
                                    const char16_t* ip, const char16_t* name, void* user);

/** @} */

/** @addtogroup errors
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Last-error codes, read with Port_GetLastError after a call has failed                      */
/* ---------------------------------------------------------------------------------------- */

#define VK_ERR_NONE 0                  /**< no call of this thread has failed yet */
#define VK_ERR_INVALID_ARGUMENT 1      /**< a null pointer, a negative size, a bad value */
#define VK_ERR_INVALID_HANDLE 2        /**< a null, closed or never opened handle */
#define VK_ERR_TOO_MANY_HANDLES 3      /**< 100 handles are open already */
#define VK_ERR_NOT_FOUND 4             /**< no such device, file, folder or printer */
#define VK_ERR_PERMISSION_DENIED 5     /**< the user may not open the device, file or queue */
#define VK_ERR_BUSY 6                  /**< the device is in use by another program */
#define VK_ERR_SETTING_NOT_SUPPORTED 7 /**< a serial setting the device or system cannot do */
#define VK_ERR_CONNECTION_REFUSED 8    /**< nothing listens on the printer's port */
#define VK_ERR_TIMED_OUT 9             /**< no answer to a connect or write within the time-out */
#define VK_ERR_UNREACHABLE 10          /**< no route to the printer's host or network */
#define VK_ERR_HOST_UNKNOWN 11         /**< the host name cannot be resolved */
#define VK_ERR_CONNECTION_CLOSED 12    /**< the printer closed the connection or was unplugged */
#define VK_ERR_SPOOLER_NOT_RUNNING 13  /**< the print spooler (CUPS; on Windows the Print Spooler service) cannot be reached */
#define VK_ERR_QUEUE_UNKNOWN 14        /**< the spooler has no queue of that name */
#define VK_ERR_QUEUE_NOT_ACCEPTING 15  /**< the queue exists but rejects or cannot take jobs */
#define VK_ERR_WRITE_INCOMPLETE 16     /**< a write timed out; the text gives the count */
#define VK_ERR_NO_REPLY 17             /**< the printer did not answer a query in time */
#define VK_ERR_IO 18                   /**< any other input/output failure; the text names it */
#define VK_ERR_NOT_SUPPORTED 19        /**< the operation does not exist on this kind of port */
#define VK_ERR_CANCELLED 20            /**< the operation was ended by a cancel request */
#define VK_ERR_OUTCOME_UNKNOWN 21      /**< a spooler flush whose outcome is unknown: the
                                            print server took the ticket's end but did not
                                            confirm it; ask the queue before printing again */
#define VK_ERR_ENCODING 22             /**< text the printer's encoding cannot hold */
#define VK_ERR_OUT_OF_MEMORY 23        /**< memory ran out */

/** @} */

/** @addtogroup values
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Named values of coded arguments and results                                               */
/* ---------------------------------------------------------------------------------------- */
/*
 * Every call still takes and returns plain int: these names only spell the numbers the calls
 * document, so programs read better. The printer receives exactly the number given.
 */

/** @name Barcode types (Pos_PrintBarcode; Pos_PageDrawBarcode also takes each value - 65) */
/** @{ */
#define VK_BARCODE_UPCA 65    /**< UPC-A, 11 or 12 digits */
#define VK_BARCODE_UPCE 66    /**< UPC-E, 6 to 8 or 11 to 12 digits */
#define VK_BARCODE_EAN13 67   /**< EAN-13 (JAN-13), 12 or 13 digits */
#define VK_BARCODE_EAN8 68    /**< EAN-8 (JAN-8), 7 or 8 digits */
#define VK_BARCODE_CODE39 69  /**< Code 39 */
#define VK_BARCODE_ITF 70     /**< Interleaved 2 of 5, an even number of digits */
#define VK_BARCODE_CODABAR 71 /**< Codabar (NW-7) */
#define VK_BARCODE_CODE93 72  /**< Code 93 */
#define VK_BARCODE_CODE128 73 /**< Code 128; the data starts with the code set, e.g. "{B" */
/** @} */

/** @name QR code error-correction levels (Pos_PrintQRCode, Pos_PageDrawQRCode) */
/** @{ */
#define VK_QR_LEVEL_L 1 /**< about 7 % of the symbol can be restored */
#define VK_QR_LEVEL_M 2 /**< about 15 % */
#define VK_QR_LEVEL_Q 3 /**< about 25 % */
#define VK_QR_LEVEL_H 4 /**< about 30 % */
/** @} */

/** @name Alignments (Pos_SetAlignment) */
/** @{ */
#define VK_ALIGN_LEFT 0 /**< against the left margin */
#define VK_ALIGN_CENTER 1 /**< centred in the print area */
#define VK_ALIGN_RIGHT 2 /**< against the right edge of the print area */
/** @} */

/** @name Human-readable line of barcodes (Pos_SetBarcodeHriPosition, Pos_SetBarcodeHriFont) */
/** @{ */
#define VK_HRI_NONE 0 /**< no human-readable line */
#define VK_HRI_ABOVE 1 /**< the digits above the bars */
#define VK_HRI_BELOW 2 /**< the digits below the bars */
#define VK_HRI_BOTH 3 /**< the digits above and below the bars */
#define VK_HRI_FONT_LARGE 0 /**< font A, 12 x 24 dots */
#define VK_HRI_FONT_SMALL 1 /**< font B */
/** @} */

/** @name Underline (Pos_SetUnderline) and emphasis (Pos_SetEmphasized) */
/** @{ */
#define VK_UNDERLINE_OFF 0 /**< no underline */
#define VK_UNDERLINE_THIN 1 /**< one-dot underline */
#define VK_UNDERLINE_THICK 2 /**< two-dot underline */
#define VK_EMPHASIS_OFF 0 /**< normal weight */
#define VK_EMPHASIS_ON 1 /**< emphasized (bold) */
/** @} */

/** @name Multi-byte text encodings (Pos_SetMultiByteEncoding, Pos_PrintTextUtf8Bytes) */
/** @{ */
#define VK_ENCODING_GBK 0  /**< the text that follows is GBK */
#define VK_ENCODING_UTF8 1 /**< the text that follows is UTF-8 */
/** @} */

/** @name Code pages (Pos_SetCodePageNumber, Pos_GetCodePageNumber) */
/** @{ */
#define VK_CODEPAGE_MISSING (-1) /**< the printer has no ESC t number for the page */
/** @} */

/** @name Cash drawer connectors (Pos_KickOutDrawer) */
/** @{ */
#define VK_DRAWER_PIN_2 0 /**< drawer connector pin 2, the first drawer */
#define VK_DRAWER_PIN_5 1 /**< drawer connector pin 5, the second drawer */
/** @} */

/** @name Print density (Pos_SetPrintDensity) */
/** @{ */
#define VK_DENSITY_LIGHT 0 /**< lightest print */
#define VK_DENSITY_NORMAL 1 /**< the printer's usual density */
#define VK_DENSITY_DARK 2 /**< darkest print */
/** @} */

/** @name Page mode: print directions (Pos_SetPageDirection) and placement codes for x and y */
/** @{ */
#define VK_PAGE_DIRECTION_LEFT_TO_RIGHT 0 /**< starting top left */
#define VK_PAGE_DIRECTION_BOTTOM_TO_TOP 1 /**< starting bottom left */
#define VK_PAGE_DIRECTION_RIGHT_TO_LEFT 2 /**< starting bottom right */
#define VK_PAGE_DIRECTION_TOP_TO_BOTTOM 3 /**< starting top right */
#define VK_PLACE_START (-1)  /**< against the left (top) edge of the page area */
#define VK_PLACE_CENTER (-2) /**< centred in the page area */
#define VK_PLACE_END (-3)    /**< against the right (bottom) edge of the page area */
#define VK_COLOR_WHITE 0     /**< Pos_PageFillRect, Pos_PageDrawRect, Label_DrawRect */
#define VK_COLOR_BLACK 1 /**< printed dots */
/** @} */

/** @name Pictures: pixel types, binarization methods and receipt raster forms */
/** @{ */
#define VK_PIXEL_MONO1_MSB 1 /**< one bit per pixel, leftmost pixel in bit 7, 1 = dot */
#define VK_PIXEL_MONO1_LSB 2 /**< one bit per pixel, leftmost pixel in bit 0, 1 = dot */
#define VK_PIXEL_GRAY8 3     /**< one byte per pixel, 0 black, 255 white */
#define VK_PIXEL_RGB888 4    /**< bytes R G B */
#define VK_PIXEL_BGR888 5    /**< bytes B G R */
#define VK_PIXEL_ARGB8888 6  /**< bytes A R G B (alpha ignored) */
#define VK_PIXEL_RGBA8888 7  /**< bytes R G B A */
#define VK_PIXEL_ABGR8888 8  /**< bytes A B G R */
#define VK_PIXEL_BGRA8888 9  /**< bytes B G R A */
#define VK_BINARIZE_DITHER 0    /**< ordered dithering */
#define VK_BINARIZE_THRESHOLD 1 /**< one threshold at the picture's mean gray level */
#define VK_RASTER_PLAIN 0 /**< uncompressed bands of 24 rows (GS v 0) */
#define VK_RASTER_RLE 1   /**< one run-length coded command per row */
#define VK_RASTER_JBIG 2  /**< JBIG-coded bands of 24 rows */
#define VK_PAPER_58MM 384      /**< dots across 58 mm paper (Pos_SetPaperWidth) */
#define VK_PAPER_80MM 576      /**< dots across 80 mm paper */
#define VK_PAPER_MIN_DOTS 8    /**< the narrowest width Pos_SetPaperWidth takes */
#define VK_PAPER_MAX_DOTS 4096 /**< the widest width Pos_SetPaperWidth takes */
/**
 * Dots to feed (Pos_FeedDots) before a cut, so the last printed line passes the cutter: the
 * cutter sits above the print line (about 10 mm on common receipt printers), so a cut right
 * after printing cuts through the last lines. 96 dots are 12 mm at 8 dots per mm. vkprint cut
 * and the Python package's cut() feed this much unless told otherwise.
 */
#define VK_CUT_FEED_DOTS 96
/** @} */

/** @name Serial port settings (Port_OpenCom) */
/** @{ */
#define VK_PARITY_NONE 0 /**< no parity bit */
#define VK_PARITY_ODD 1 /**< odd parity */
#define VK_PARITY_EVEN 2 /**< even parity */
#define VK_PARITY_MARK 3 /**< parity bit always 1 */
#define VK_PARITY_SPACE 4 /**< parity bit always 0 */
#define VK_STOPBITS_ONE 0 /**< one stop bit */
#define VK_STOPBITS_ONE_AND_HALF 1 /**< cannot be done on Linux: the open fails (Windows: as the driver allows) */
#define VK_STOPBITS_TWO 2 /**< two stop bits */
#define VK_FLOW_NONE 0 /**< no flow control */
#define VK_FLOW_XONXOFF 1 /**< software flow control (XON/XOFF characters) */
#define VK_FLOW_RTSCTS 2 /**< hardware flow control on the RTS and CTS lines */
#define VK_FLOW_DSRDTR 3 /**< cannot be done on Linux: the open fails (Windows: DSR output handshake) */
/** @} */

/** @} */

/** @addtogroup queries
 *  @{ */

/** @name Results of Pos_QueryPrinterBufferEmpty and Pos_QueryPrintResult */
/** @{ */
#define VK_QUERY_OK 0                 /**< buffer empty / ticket printed */
#define VK_QUERY_FAILED (-1)          /**< invalid handle, unusable or closed port */
#define VK_QUERY_WRITE_FAILED (-2)    /**< the request went out only in part */
#define VK_QUERY_READ_FAILED (-3)     /**< reading the answer failed */
#define VK_QUERY_NO_ANSWER (-4)       /**< no answer in time (buffer: not empty) */
#define VK_QUERY_PRINTER_OFFLINE (-102) /**< print result: the printer reported offline */
#define VK_QUERY_NOT_PRINTED (-103)   /**< print result: the printer did not print it */
/** @} */

/**
 * @name Status bits of Pos_QueryPrinterStatus
 * Masks over the 32-bit value: byte 0 answers DLE EOT 1 (printer), byte 1 DLE EOT 2 (offline
 * cause), byte 2 DLE EOT 3 (error cause), byte 3 DLE EOT 4 (paper sensors). Test a value that
 * is not -1 (failure). Two conditions are reported by a clear bit, as the notes say.
 */
/** @{ */
#define VK_STATUS_DRAWER_CLOSED 0x00000004u /**< clear: the drawer is open */
#define VK_STATUS_OFFLINE 0x00000008u /**< set: the printer is offline */
#define VK_STATUS_COVER_OPEN 0x00000400u /**< set: the cover is open */
#define VK_STATUS_FEED_BUTTON 0x00000800u /**< the feed button is pressed */
#define VK_STATUS_PAPER_OUT 0x00002000u /**< set: printing stopped for lack of paper */
#define VK_STATUS_ERROR 0x00004000u /**< set: an error occurred */
#define VK_STATUS_CUTTER_ERROR 0x00080000u /**< set: the cutter failed */
#define VK_STATUS_UNRECOVERABLE_ERROR 0x00200000u /**< set: an error that stops the printer */
#define VK_STATUS_TEMPERATURE_OR_VOLTAGE 0x00400000u /**< head temperature or voltage out of range */
#define VK_STATUS_PAPER_NEAR_END 0x0C000000u /**< both bits set: the paper is nearly used up */
#define VK_STATUS_PAPER_TAKEN 0x04000000u /**< clear: the printed paper has not been taken */
/** @} */

/** @} */

/** @addtogroup ports
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Opening ports. Each returns a new handle, or null when the port cannot be opened or 100   */
/* handles are already open. No callback is installed by an open.                            */
/* ---------------------------------------------------------------------------------------- */

/**
 * Opens a serial port.
 * @param name in: device name; a name without a leading '/' is looked up under /dev/. On
 *        Windows a port name such as COM3, with or without the \\.\ prefix
 * @param baud in: baud rate; any rate the device accepts
 * @param dataBits in: 5 to 8 (any other value: 8; 4 cannot be done on Linux and fails)
 * @param parity in: 0 none, 1 odd, 2 even, 3 mark, 4 space (any other value: none)
 * @param stopBits in: 0 one, 2 two (any other value: one; 1, one and a half, fails on Linux)
 * @param flow in: 0 none, 1 XON/XOFF, 2 CTS/RTS (any other value: none; 3, DSR, fails on Linux)
 * On Linux the path must be a character device, as for Port_OpenUsb. A device that hangs up
 * (unplugged, or the far end of the line closed) closes the port: the write that meets it
 * and every later call fail with VK_ERR_CONNECTION_CLOSED (a write that sent a part first
 * returns that count, and the text gives it).
 * @return a new handle, or null: missing, busy or forbidden device, a path that is no
 *         device, or a setting the device cannot do (the settings are read back, never
 *         silently different; VK_ERR_SETTING_NOT_SUPPORTED, and the text names each setting
 *         the driver refused with what it set instead, e.g. "parity mark (it set none)")
 */
VKPRINTER_API PrinterHandle* Port_OpenCom(const char* name, int baud, int dataBits, int parity,
                                          int stopBits, int flow);

/**
 * Opens a TCP connection; the same as Port_OpenTcpFrom with no local address.
 * @param host in: host name or dotted IPv4 address
 * @param port in: TCP port (9100 for most printers)
 * @param timeoutMs in: connect time-out in milliseconds; 0 or less leaves it to the system
 * @return a new handle, or null (refused, unreachable within the time-out, name not found)
 */
VKPRINTER_API PrinterHandle* Port_OpenTcp(const char* host, unsigned short port, int timeoutMs);

/**
 * Opens a TCP connection from a chosen local address and switches keep-alive on (first probe
 * after 60 s of silence, then every 20 s), so a printer that vanishes closes the port. The call
 * blocks until connected, refused, or the time-out passed (name resolution comes on top).
 * Received bytes reach the received callback on the port's reader thread; a connection the
 * printer ends fires the closed callback once, on a thread of its own.
 * @param host in: host name or dotted IPv4 address
 * @param port in: TCP port
 * @param localIp in: local IPv4 address to bind to, or null (or "") for any
 * @param timeoutMs in: connect time-out in milliseconds; 0 or less leaves it to the system
 * @return a new handle, or null
 */
VKPRINTER_API PrinterHandle* Port_OpenTcpFrom(const char* host, unsigned short port,
                                              const char* localIp, int timeoutMs);

/**
 * Opens a USB printer by its device path (a usblp device such as /dev/usb/lp0; on Windows a
 * device-interface path as Port_EnumUsb lists it); null on failure.
 * A printer that cannot send anything back (no IN endpoint) stays open for printing; reads
 * and queries on it then fail at once with VK_ERR_NOT_SUPPORTED. Port_Close first waits up
 * to 3 s for the printer to take what was written, so the end of a ticket is not cut off.
 * On Linux the path must be a character device (the same holds for Port_OpenUsbVidPid's
 * device, Port_OpenLpt and Port_OpenCom): a regular file, directory, FIFO or socket is
 * refused with VK_ERR_INVALID_ARGUMENT and a text saying what the path is, before anything is
 * read from or written to it (use Port_OpenFile to print into a file). Character devices
 * that are no printer, such as /dev/null, do open.
 */
VKPRINTER_API PrinterHandle* Port_OpenUsb(const char* path);

/**
 * Opens the first USB printer with the ids in text, "VID:0x%04X,PID:0x%04X"; null on failure.
 * The port then behaves as one opened with Port_OpenUsb.
 */
VKPRINTER_API PrinterHandle* Port_OpenUsbVidPid(const char* text);

/**
 * Opens a parallel port (a name without a leading '/' is looked up under /dev/; on Windows
 * a name such as LPT1); null on failure. Port_Close first waits up to 3 s for the device to take what was written.
 * On Linux the path must be a character device, as for Port_OpenUsb.
 */
VKPRINTER_API PrinterHandle* Port_OpenLpt(const char* name);

/**
 * Opens a CUPS print queue of the server this thread's libcups uses (CUPS_SERVER ...); on
 * Windows an installed printer of the spooler, by its name, whose documents have the RAW
 * data type.
 * A ticket's first written byte creates a print job with one raw document named "PrinterIO";
 * later writes go into it; Port_Flush ends it (one print job per flush that follows bytes)
 * and Port_Close ends the last one. No job exists before a ticket's first byte. Nothing is
 * read back.
 *
 * Every write first checks that the ticket's job is still alive: a job cancelled on the
 * server, a deleted queue or a server that dropped or does not answer make Port_Write return
 * -1 at once, never a count for bytes that will not print, and every later write of the same
 * ticket fails too, until Port_Flush starts the next ticket. Waits on the server are bounded:
 * a write by its time-out (0: 5 s), opening by 5 s, Port_Flush and Port_Close by 5 s, and
 * Port_Close from another thread ends a waiting call within a second (on Linux within about
 * 0.2 s). The library never sends a ticket twice. On Linux a ticket whose write failed, or
 * that such a Port_Close cut short, never prints, not even in part: its job gets no document,
 * and the port cancels it at the server when the server answers in time.
 * @return a new handle, or null (unknown queue, a queue that takes no jobs, a server that
 *         cannot be reached or does not answer within 5 s)
 */
VKPRINTER_API PrinterHandle* Port_OpenPrn(const char* queue);

/**
 * Opens a file port: creates or truncates the file; every write appends to it.
 * @param path in: file path (8-bit text in the user's encoding)
 * @return a new handle, or null when the file cannot be created
 */
VKPRINTER_API PrinterHandle* Port_OpenFile(const char* path);

/** Opens a Bluetooth serial-profile connection; not available on this platform, always null. */
VKPRINTER_API PrinterHandle* Port_OpenBtSpp(const char* address);

/**
 * Waits for a Bluetooth serial-profile connection; not available on this platform, always null.
 * @param timeoutMs in: how long to wait
 * @param peerAddress out: receives the peer's address text on success; may be null
 */
VKPRINTER_API PrinterHandle* Port_OpenBtSppServer(int timeoutMs, char* peerAddress);

/** Opens a Bluetooth low-energy connection; not available on this platform, always null. */
VKPRINTER_API PrinterHandle* Port_OpenBle(const char* address);

/* ---------------------------------------------------------------------------------------- */
/* Ports named by URIs: one text names the kind of port and its settings                    */
/* ---------------------------------------------------------------------------------------- */
/*
 * The grammar (vkprint's --port and the Python package take the same texts):
 *
 *   tcp://HOST[:PORT][/]            PORT 1 to 65535, 9100 when left out or empty; HOST a name
 *                                   or dotted IPv4 address, taken as written, or an IPv6
 *                                   address in brackets, its zone written %25ZONE:
 *                                   tcp://[::1]:9100, tcp://[fe80::1%25eth0] (target "::1",
 *                                   "fe80::1%eth0")
 *   serial:DEVICE[?KEY=VALUE&...]   baud=1..2147483647 (9600), data=5..8 (8),
 *                                   parity=none|odd|even|mark|space (none), stop=1|1.5|2 (1),
 *                                   flow=none|xon|rtscts|rts (none); databits and stopbits are
 *                                   the same as data and stop, the last of a repeated key counts
 *   usb:PATH                        a USB printer by its device path, starting with / (on
 *                                   Windows also \), e.g. usb:/dev/usb/lp0
 *   usb:VID:PID                     the first USB printer with these ids: 1 to 4 hexadecimal
 *                                   digits each, with or without 0x, e.g. usb:0483:5743
 *   lpt:NAME   cups:QUEUE   file:PATH
 *
 * Schemes, setting keys and setting words are matched without regard to case. After the
 * scheme, %HH stands for the byte HH in DEVICE, PATH, NAME, QUEUE and the settings' keys and
 * values (so usb:/dev/my%20printer names "/dev/my printer"); a '%' without two hexadecimal
 * digits is taken as written, and %00 is refused. A HOST has no such escapes and no '/', '?',
 * '@', ':', '[', ']' or white space. The decoded name is at most VK_PORT_URI_TARGET_SIZE - 1
 * bytes. A refused text records VK_ERR_INVALID_ARGUMENT and one sentence naming the text and
 * what is wrong in it, e.g. "bad port \"tcp://printer:99999\": the TCP port must be a number
 * from 1 to 65535, not \"99999\"".
 */

/** @name Kinds of port a URI names (VKPortUri.kind) */
/** @{ */
#define VK_PORT_TCP 1    /**< tcp://; Port_OpenTcp */
#define VK_PORT_SERIAL 2 /**< serial:; Port_OpenCom */
#define VK_PORT_USB 3    /**< usb:PATH; Port_OpenUsb */
#define VK_PORT_USB_ID 4 /**< usb:VID:PID; Port_OpenUsbVidPid */
#define VK_PORT_LPT 5    /**< lpt:; Port_OpenLpt */
#define VK_PORT_CUPS 6   /**< cups:; Port_OpenPrn */
#define VK_PORT_FILE 7   /**< file:; Port_OpenFile */
#define VK_PORT_URI_TARGET_SIZE 4096 /**< bytes of VKPortUri.target, its terminator included */
/** @} */

/** The fields of a port URI, as Port_ParseUri gives them; members another kind lacks are 0. */
typedef struct VKPortUri {
    int kind;                             /**< one of the VK_PORT_* kinds */
    char target[VK_PORT_URI_TARGET_SIZE]; /**< zero-terminated, decoded: the text the kind's
                                               Port_Open* call takes (host, device, path, queue;
                                               for VK_PORT_USB_ID "VID:0x%04X,PID:0x%04X") */
    unsigned short tcpPort;               /**< VK_PORT_TCP: 1 to 65535 */
    unsigned short vendorId;              /**< VK_PORT_USB_ID */
    unsigned short productId;             /**< VK_PORT_USB_ID */
    int baud;                             /**< VK_PORT_SERIAL: Port_OpenCom's baud ... */
    int dataBits;                         /**< ... dataBits ... */
    int parity;                           /**< ... parity (VK_PARITY_*) ... */
    int stopBits;                         /**< ... stopBits (VK_STOPBITS_*) ... */
    int flow;                             /**< ... and flow (VK_FLOW_*) */
} VKPortUri;

/**
 * Reads a port URI (grammar above) without opening anything.
 * @param uri in: the text
 * @param out out: receives the fields, only on success (all members are written); may be null
 *        to check the text only
 * @return 1 for a well-formed URI; 0 for a refused text or a null uri, with
 *         VK_ERR_INVALID_ARGUMENT and a sentence saying what is wrong in the text
 */
VKPRINTER_API int Port_ParseUri(const char* uri, VKPortUri* out);

/**
 * Opens the port a URI names (grammar above) with the kind's Port_Open* call: a TCP
 * connection with a connect time-out of 5 s, a serial port with the URI's settings and their
 * defaults.
 * @param uri in: the text, e.g. "tcp://192.168.1.50", "serial:/dev/ttyUSB0?baud=19200"
 * @return a new handle, or null: for a refused text (VK_ERR_INVALID_ARGUMENT and a sentence
 *         saying what is wrong in it, as Port_ParseUri records) or whatever the kind's open
 *         call fails for, with its error
 */
VKPRINTER_API PrinterHandle* Port_OpenUri(const char* uri);

/** @} */

/** @addtogroup portcalls
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Port-level calls                                                                          */
/* ---------------------------------------------------------------------------------------- */

/**
 * Closes the port (firing the closed callback once) and gives up the handle. The handle is
 * freed when the last call still using it returns. Null and stale handles are ignored; a
 * second close of the same handle does nothing.
 */
VKPRINTER_API void Port_Close(PrinterHandle* handle);

/**
 * Closes the port as Port_Close does and says whether what was written reached the printer.
 * A TCP port first shuts down its sending side and keeps reading (and discarding) what the
 * printer still sends until the printer closes too, while the printer keeps taking bytes:
 * it gives up after 2 s in which the printer took nothing, or 30 s in all. Unread replies
 * therefore never make the system reset the connection and cut off the end of a job. A close
 * that ends a write still waiting in another thread gives that job up and does not wait. On
 * Windows the system does not tell how much the printer took: a printer that stopped reading
 * is reported by the write that could not finish. Port_Close does the same; this call only
 * adds the answer.
 * @param handle in: the port
 * @return 1 when the port closed with nothing lost; 0 when bytes written were not taken (the
 *         last error gives the count and why: VK_ERR_WRITE_INCOMPLETE, VK_ERR_CONNECTION_CLOSED,
 *         or a print queue's failure to end its job, as Port_Flush records it), or for an
 *         invalid handle (VK_ERR_INVALID_HANDLE)
 * @note Blocks as Port_Close does; meant for the end of a job, from any thread.
 */
VKPRINTER_API int Port_CloseChecked(PrinterHandle* handle);

/**
 * Ends the current document on a print queue, so its job prints; flushes a file port; does nothing on
 * other ports. A flush that fails records its reason for the calling thread (Port_GetLastError); a flush
 * that succeeds leaves the last error as it was. VK_ERR_OUTCOME_UNKNOWN means the server did
 * not confirm the ticket within 5 s although it may have received all of it: the job may
 * still print when the server resumes. The text names the job; ask the queue (lpstat, or the
 * job's state in CUPS) before printing the ticket again. Any other code means the ticket does
 * not print. Port_Close, which ends the last document, records its failures the same way.
 */
VKPRINTER_API void Port_Flush(PrinterHandle* handle);

/**
 * Writes raw bytes in one write and calls the written callback with what was taken.
 * @param handle in: the port
 * @param bytes in: the bytes
 * @param length in: number of bytes; negative lengths are refused
 * @param timeoutMs in: write time-out in milliseconds (0 on a network port: no limit, until
 *        Port_Close from another thread ends the wait)
 * @return bytes written (fewer on time-out, or the bytes a file really stored when the disk
 *         filled), -1 for a closed port, an invalid handle, a null
 *         pointer with a non-zero length or a negative length, another negative transport code
 */
VKPRINTER_API int Port_Write(PrinterHandle* handle, const void* bytes, int length, int timeoutMs);

/**
 * Ends the write or query pending on the port within about a second, without closing it: a
 * Port_Write ended so returns the bytes taken so far (-1 when none), a query or Pos_/Label_
 * call its usual failure value; each records VK_ERR_CANCELLED for its own thread. Only calls
 * that began before Port_Cancel end: with nothing pending it changes nothing, and the next
 * call runs normally. File and memory ports never wait, so it has nothing to end there. On a
 * CUPS print queue (Linux) a write waiting for the server ends within about 0.2 s and its
 * ticket is given up: cancelled at the server, never printed in part; the next ticket starts
 * with the next Port_Flush. On a Windows print queue a write waiting for the spooler is not
 * ended (Port_Close ends it).
 * @param handle in: the port
 * @return 1 for a valid handle, 0 (VK_ERR_INVALID_HANDLE) otherwise
 * @note Thread-safe; meant to be called from another thread than the one waiting. Never
 *       blocks.
 */
VKPRINTER_API int Port_Cancel(PrinterHandle* handle);

/**
 * Installs the callback for received bytes (replacing any earlier one; null removes it).
 * @return 1, or 0 for an invalid handle
 */
VKPRINTER_API int Port_SetReceivedCallback(PrinterHandle* handle, ReceivedCallback callback,
                                           void* user);

/**
 * Installs the callback that fires once when the port is closed, by Port_Close or because the
 * connection broke. When the connection broke before any closed callback was installed (right
 * after the open), the callback is called at once, on the calling thread, once.
 * @return 1, or 0 for an invalid handle
 */
VKPRINTER_API int Port_SetClosedCallback(PrinterHandle* handle, ClosedCallback callback,
                                         void* user);

/**
 * Installs the callback that sees every write: each call of the interface that writes (raw
 * writes, commands, queries' requests) calls it on the writing thread, after the write, with
 * the bytes the port took (also when it took only part of them; not when it took none).
 * Replaces any earlier one; null removes it. The callback must not call into the library for
 * the same handle except the Port_Get* calls.
 * @param handle in: the port
 * @param callback in: the new callback, or null
 * @param user in: passed to the callback as it stands
 * @return 1, or 0 for an invalid handle
 */
VKPRINTER_API int Port_SetWrittenCallback(PrinterHandle* handle, WrittenCallback callback,
                                          void* user);

/**
 * The version of the library loaded, "MAJOR.MINOR.PATCH" (VKPRINTER_VERSION_STRING of the
 * header it was built with). May be called from any thread, also before any port is opened.
 * @return static text, never null; not to be freed
 */
VKPRINTER_API const char* Port_GetVersion(void);

/** Passes four options to a Bluetooth low-energy port; does nothing on other ports. */
VKPRINTER_API void Port_SetBleOptions(PrinterHandle* handle, int a, int b, int c, int d);

/** @} */

/** @addtogroup errors
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Why a call failed, and the library's diagnostic lines                                     */
/* ---------------------------------------------------------------------------------------- */
/*
 * Every Port_, Pos_, Label_ and Compat_ call that fails records a VK_ERR_* code and one
 * sentence for the calling thread (like errno): what failed, the operating system's reason and,
 * where one exists, a hint, for example "cannot connect to 192.168.1.50:9100: connection
 * refused (is the printer on and is 9100 its raw port?)". A call that succeeds leaves the last
 * error as it was, so read it right after the failing call. Each thread sees only its own
 * failures.
 */

/**
 * The code of the calling thread's last failed call.
 * @return one of the VK_ERR_* codes; VK_ERR_NONE when no call of this thread has failed
 */
VKPRINTER_API int Port_GetLastError(void);

/**
 * The sentence of the calling thread's last failed call.
 * @return UTF-8 text, "" when no call of this thread has failed; never null. The text lives in
 *         the thread's own storage: it stays valid until the next failing call on the same
 *         thread (or the thread's end) and must not be freed.
 */
VKPRINTER_API const char* Port_GetLastErrorText(void);

/**
 * Receives one diagnostic line of the library.
 * @param line in: the line, zero-terminated, valid only during the call
 * @param user in: the user word given to Port_SetLogCallback
 */
typedef void (*VKLogCallback)(const char* line, void* user);

/**
 * Routes the library's diagnostic lines (close-thread starts, receive and write failures,
 * print-result tracing, text conversion failures). Without a callback they go to standard
 * output and standard error; with one, they go only to the callback, which may run on any
 * thread of the library (a reader or closing thread too), must return quickly and must not
 * call back into the library except Port_SetLogCallback. May be called from any thread.
 * @param callback in: the new callback, or null to restore the standard streams
 * @param user in: passed to the callback as it stands
 */
VKPRINTER_API void Port_SetLogCallback(VKLogCallback callback, void* user);

/** @} */

/** @addtogroup listing
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Listing ports                                                                             */
/* ---------------------------------------------------------------------------------------- */
/*
 * Each call lists one kind of port into the caller's buffer as zero-terminated UTF-16 texts,
 * one after another, closed by an empty text. An entry that does not fit is skipped whole (a
 * later, shorter one may still be written); nothing is ever written past sizeBytes, and
 * nothing at all when no entry fits. The required size counts every entry found, written or
 * not, as 2 x length + 4 bytes, so a buffer of that size takes the whole list. A null buffer
 * or a size of 0 or less only reports the required size. The caller owns the buffer; nothing
 * is allocated for it. The calls hold no state and may run on any threads at the same time.
 * Each returns the number of entries written: 0 when nothing was found (the buffer is then
 * untouched and the required size 0), when nothing fits or when the buffer is null.
 */

/**
 * Lists the serial ports backed by a device, as device paths ("/dev/ttyUSB0"), in name order;
 * on Windows the COM names of the present Ports-class devices ("COM3"), in SetupAPI's order.
 * @param buffer out: receives the list; may be null
 * @param sizeBytes in: size of buffer in bytes
 * @param required out: bytes the whole list needs, 0 when nothing was found; may be null
 * @return number of entries written
 */
VKPRINTER_API int Port_EnumCom(char16_t* buffer, int sizeBytes, int* required);

/**
 * Lists the parallel printer ports, as device paths ("/dev/lp0"), in name order; on Windows
 * their LPT names ("LPT1").
 * @param buffer out: receives the list; may be null
 * @param sizeBytes in: size of buffer in bytes
 * @param required out: bytes the whole list needs, 0 when nothing was found; may be null
 * @return number of entries written
 */
VKPRINTER_API int Port_EnumLpt(char16_t* buffer, int sizeBytes, int* required);

/**
 * Lists the print queues of the CUPS server (each queue once), in the order CUPS gives them;
 * on Windows the local printers of the spooler, in its order.
 * @param buffer out: receives the list; may be null
 * @param sizeBytes in: size of buffer in bytes
 * @param required out: bytes the whole list needs, 0 when nothing was found or the server
 *        cannot be reached or does not answer within 5 s (the bound of the whole call); may
 *        be null
 * @return number of entries written
 */
VKPRINTER_API int Port_EnumPrn(char16_t* buffer, int sizeBytes, int* required);

/**
 * Lists the USB printers, as usblp device paths ("/dev/usb/lp0"), in name order; on Windows
 * the device-interface paths of the present USB printing interfaces.
 * @param buffer out: receives the list; may be null
 * @param sizeBytes in: size of buffer in bytes
 * @param required out: bytes the whole list needs, 0 when nothing was found; may be null
 * @return number of entries written
 */
VKPRINTER_API int Port_EnumUsb(char16_t* buffer, int sizeBytes, int* required);

/**
 * Lists the USB printers by id, one "VID:0x%04X,PID:0x%04X" text per printer in the order of
 * Port_EnumUsb (two identical printers give two identical texts); Port_OpenUsbVidPid opens
 * the first printer with the ids of such a text.
 * @param buffer out: receives the list; may be null
 * @param sizeBytes in: size of buffer in bytes
 * @param required out: bytes the whole list needs, 0 when nothing was found; may be null
 * @return number of entries written
 */
VKPRINTER_API int Port_EnumUsbVidPid(char16_t* buffer, int sizeBytes, int* required);

/** @} */

/** @addtogroup printing
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Receipt printer commands                                                                  */
/* ---------------------------------------------------------------------------------------- */
/*
 * Each call sends one command (a few send a short sequence) to the handle's port in one write
 * and returns 1 when the port took every byte, 0 otherwise: for an invalid handle, a closed
 * or read-only port, a short write, a null text or data pointer, a negative count, data too
 * long for the command's length field, or text that cannot be converted. Nothing is written
 * when the call fails before its first write. Numbers are sent as their low 8 bits (n) or low
 * 16 bits (nL nH, low byte first) without range checks. Commands wait up to 10 seconds for the
 * port, text up to 10 minutes; the written callback sees every byte the port took.
 * Like every call, these may run on any thread; calls on one handle are not serialised.
 */

/** Resets the printer (ESC @). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_ResetPrinter(PrinterHandle* handle);

/** Prints the self-test page (DC2 T). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_PrintSelfTestPage(PrinterHandle* handle);

/**
 * Sounds the buzzer (ESC B count t).
 * @param handle in: the printer
 * @param count in: number of beeps
 * @param durationMs in: length of each beep; sent in units of 100 ms, rounded down
 * @return 1 or 0
 */
VKPRINTER_API int Pos_Beep(PrinterHandle* handle, int count, int durationMs);

/**
 * Pulses a cash drawer connector (ESC p).
 * @param handle in: the printer
 * @param pin in: connector, 0 or 1
 * @param onTime in: pulse on time, printer units
 * @param offTime in: pulse off time, printer units
 * @return 1 or 0
 */
VKPRINTER_API int Pos_KickOutDrawer(PrinterHandle* handle, int pin, int onTime, int offTime);

/** Prints the buffer and feeds lines (ESC d n). @param handle in @param lines in @return 1 or 0 */
VKPRINTER_API int Pos_FeedLines(PrinterHandle* handle, int lines);

/** Prints the buffer and feeds dots (ESC J n). @param handle in @param dots in @return 1 or 0 */
VKPRINTER_API int Pos_FeedDots(PrinterHandle* handle, int dots);

/** Full cut of plain paper (ESC i). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_FullCutPaper(PrinterHandle* handle);

/** Half cut of plain paper (ESC m). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_HalfCutPaper(PrinterHandle* handle);

/** Full cut of black-mark paper (GS V 0). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_FullCutBlackMarkPaper(PrinterHandle* handle);

/** Half cut of black-mark paper (GS V 1). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_HalfCutBlackMarkPaper(PrinterHandle* handle);

/** Feeds to the cutter and half cuts (GS V B 0). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_FeedAndHalfCutPaper(PrinterHandle* handle);

/** Aligns the following lines (ESC a n). @param handle in @param n in: 0 left, 1 centre, 2 right @return 1 or 0 */
VKPRINTER_API int Pos_SetAlignment(PrinterHandle* handle, int n);

/**
 * Sets the space after each single-byte character (ESC SP n) and remembers it.
 * @param handle in: the printer @param n in: dots @return 1 or 0
 */
VKPRINTER_API int Pos_SetCharRightSpacing(PrinterHandle* handle, int n);

/** Sets the line spacing (ESC 3 n) and remembers it. @param handle in @param n in: dots @return 1 or 0 */
VKPRINTER_API int Pos_SetLineSpacing(PrinterHandle* handle, int n);

/** Switches emphasis (ESC E n). @param handle in @param n in: 0 off, 1 on @return 1 or 0 */
VKPRINTER_API int Pos_SetEmphasized(PrinterHandle* handle, int n);

/**
 * Sets underlining for single-byte (ESC - n) and then multi-byte characters (FS - n); the
 * second command is sent whatever the first gave.
 * @param handle in: the printer @param n in: 0 off, 1 thin, 2 thick
 * @return the result of the second command, 1 or 0
 */
VKPRINTER_API int Pos_SetUnderline(PrinterHandle* handle, int n);

/**
 * Sets the character magnification (GS ! n, each scale masked to 0..7) and remembers the two
 * values as given.
 * @param handle in: the printer
 * @param widthScale in: width magnification minus one
 * @param heightScale in: height magnification minus one
 * @return 1 or 0
 */
VKPRINTER_API int Pos_SetCharacterSize(PrinterHandle* handle, int widthScale, int heightScale);

/** Sets the left margin (GS L nL nH). @param handle in @param n in: dots @return 1 or 0 */
VKPRINTER_API int Pos_SetLeftMargin(PrinterHandle* handle, int n);

/** Sets the print position in the line (ESC $ nL nH). @param handle in @param n in: dots @return 1 or 0 */
VKPRINTER_API int Pos_SetHorizontalAbsolutePosition(PrinterHandle* handle, int n);

/** Enters multi-byte character mode (FS &). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_SetMultiByteMode(PrinterHandle* handle);

/**
 * Names the encoding of the multi-byte text that follows (ESC 9 n).
 * @param handle in: the printer @param n in: 0 before GBK text, 1 before UTF-8 text
 * @return 1 or 0
 */
VKPRINTER_API int Pos_SetMultiByteEncoding(PrinterHandle* handle, int n);

/**
 * Sets the space before and after each multi-byte character (FS S) and remembers both.
 * @param handle in: the printer @param left in: dots @param right in: dots @return 1 or 0
 */
VKPRINTER_API int Pos_SetMultiByteCharSpacing(PrinterHandle* handle, int left, int right);

/**
 * Sends the bytes of text as they stand, without a line end; the caller has put the printer
 * into the matching encoding.
 * @param handle in: the printer @param text in: zero-terminated bytes; null gives 0
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintText(PrinterHandle* handle, const char* text);

/**
 * Converts text to GBK and sends it; a character GBK lacks makes the call send nothing.
 * @param handle in: the printer @param text in: UTF-16 text; null gives 0
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintTextGBK(PrinterHandle* handle, const char16_t* text);

/**
 * Converts text to UTF-8 and sends it; an unpaired surrogate makes the call send nothing.
 * @param handle in: the printer @param text in: UTF-16 text; null gives 0
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintTextUTF8(PrinterHandle* handle, const char16_t* text);

/**
 * Sends UTF-8 text (as C programs usually hold it) in the printer's encoding, without a line
 * end. With "UTF-8" or "GBK" the caller has put the printer into the matching encoding
 * (Pos_SetMultiByteMode and Pos_SetMultiByteEncoding with VK_ENCODING_UTF8 or
 * VK_ENCODING_GBK). The whole text is checked first: bytes that are not well-formed UTF-8 (a
 * stray continuation byte, a cut sequence, an overlong form, a surrogate, a value above
 * U+10FFFF) make the call send nothing, as does a character the encoding lacks; the last
 * error then says where (the character's position, counted from 1, and its code point).
 *
 * Code pages, for printers that print bytes 80..FF from a page chosen with ESC t n: "CP437",
 * "CP737", "CP850", "CP852", "CP857", "CP858", "CP860", "CP863", "CP865", "CP866",
 * "WPC1250", "WPC1251", "WPC1252", "WPC1253", "WPC1254", "WPC1257", "ISO-8859-15" (also
 * "PC437" ..., "CP1252" or "WINDOWS-1252" ..., "LATIN-9"). The SDK converts with its own
 * tables, the same on every system. A named page converts the whole text or sends nothing;
 * a text with a character beyond ASCII is preceded by FS . (leave the multi-byte mode) and
 * ESC t with the page's number from the handle's profile (Pos_SetCodePageNumber), each only
 * when the handle does not know the printer to be there already.
 *
 * "AUTO" picks the pages itself: ASCII goes out in whatever mode the printer is in; any other
 * character stays in the current page while that page holds it, and otherwise goes into the
 * page of the profile that holds the longest stretch of the text from there (of equals, the
 * one with the lowest number), so a receipt in one language switches once. A character that
 * no page of the profile holds (Chinese, say) goes out after FS & in the multi-byte encoding
 * last chosen on this handle with Pos_SetMultiByteEncoding (GBK until then), together with
 * the ASCII around it; the next character that a page holds leaves with FS . again. A
 * character that neither a page nor that encoding holds makes the call send nothing.
 *
 * The handle remembers the page and mode it last sent (Pos_SetMultiByteMode counts, and
 * Pos_ResetPrinter makes it forget both); bytes sent with Pos_PrintText are not looked at,
 * so a caller that switches pages itself calls Pos_ResetPrinter before code-page text again.
 * A text and its switches go out in one write.
 * @param handle in: the printer
 * @param utf8 in: zero-terminated UTF-8 text; null gives 0
 * @param printerEncoding in: "UTF-8" (also null) sends the bytes as they are, "GBK" converts
 *        them, a code page's name or "AUTO" as above; the names are matched without regard
 *        to case; any other name gives 0
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintTextUtf8Bytes(PrinterHandle* handle, const char* utf8,
                                         const char* printerEncoding);

/**
 * Tells the handle which ESC t number selects a code page on its printer, or that the
 * printer lacks the page. A new handle has the common numbering: 0 CP437, 2 CP850, 3 CP860,
 * 4 CP863, 5 CP865, 13 CP857, 14 CP737, 16 WPC1252, 17 CP866, 18 CP852, 19 CP858,
 * 45 WPC1250, 46 WPC1251, 47 WPC1253, 48 WPC1254, 51 WPC1257; ISO-8859-15 has no number
 * until given one. One number selects one page: a page that had the number loses it. "AUTO"
 * uses only the pages with a number.
 * @param handle in: the printer
 * @param codePage in: a code page's name as Pos_PrintTextUtf8Bytes takes it
 * @param number in: 0 to 255, or VK_CODEPAGE_MISSING
 * @return 1, or 0 for an unknown name or a number out of range (nothing changes)
 */
VKPRINTER_API int Pos_SetCodePageNumber(PrinterHandle* handle, const char* codePage, int number);

/**
 * The ESC t number the handle's profile gives a code page.
 * @param handle in: the printer @param codePage in: a code page's name
 * @param number out: the number, or VK_CODEPAGE_MISSING
 * @return 1, or 0 for an unknown name or a null number
 */
VKPRINTER_API int Pos_GetCodePageNumber(PrinterHandle* handle, const char* codePage, int* number);

/**
 * What code-page text (a named page or "AUTO" in Pos_PrintTextUtf8Bytes) does with a
 * character it cannot print: by default (0) the call sends nothing and the last error names
 * the character; a printable ASCII character ('?', say) is sent in its place instead, so the
 * rest of the text still prints. GBK and UTF-8 text are not affected.
 * @param handle in: the printer
 * @param replacement in: 0, or a character from 0x20 to 0x7E
 * @return 1, or 0 for another value (nothing changes) or an invalid handle
 */
VKPRINTER_API int Pos_SetCodePageReplacement(PrinterHandle* handle, int replacement);

/** Sets the barcode module width (GS w n) and remembers it. @param handle in @param n in: dots @return 1 or 0 */
VKPRINTER_API int Pos_SetBarcodeUnitWidth(PrinterHandle* handle, int n);

/** Sets the barcode height (GS h n) and remembers it. @param handle in @param n in: dots @return 1 or 0 */
VKPRINTER_API int Pos_SetBarcodeHeight(PrinterHandle* handle, int n);

/**
 * Places the barcode's human-readable line (GS H n) and remembers it.
 * @param handle in: the printer @param n in: 0 none, 1 above, 2 below, 3 both @return 1 or 0
 */
VKPRINTER_API int Pos_SetBarcodeHriPosition(PrinterHandle* handle, int n);

/** Chooses the human-readable line's font (GS f n) and remembers it. @param handle in @param n in: 0 larger, 1 smaller @return 1 or 0 */
VKPRINTER_API int Pos_SetBarcodeHriFont(PrinterHandle* handle, int n);

/**
 * Prints a one-dimensional barcode (GS k type k data). The data is checked against its
 * symbology first; data the printer cannot print sends nothing and gives 0 with
 * VK_ERR_INVALID_ARGUMENT and a sentence saying what is wrong. The rules: UPC-A 11 or 12
 * digits; UPC-E 6 digits, or 7, 8 (with the check digit), 11 or 12 (a UPC-A number UPC-E
 * can shorten) starting with the number system 0; EAN-13 12 or 13 digits; EAN-8 7 or 8 digits
 * (a check digit given is verified); Code 39 0-9, A-Z, space and - . $ / + % (with '*' at
 * both ends or neither); ITF an even number of digits; Codabar a start character A-D, then
 * 0-9 and - $ : / . +, then a stop character A-D; Code 93 ASCII; Code 128 the code set's
 * characters (A 0x00-0x5F, B 0x20-0x7F, C values 0-99), with the selectors {A {B {C, the shift
 * {S, the functions {1 to {4 and {{ for '{' (data without a leading selector starts in code
 * set B). Empty data is refused for every symbology.
 * @param handle in: the printer
 * @param type in: barcode type, 65 to 73 (or 0 to 8 for the same symbologies); another type
 *        is the printer's own and its data is sent unchecked
 * @param data in: zero-terminated bytes, at most 255; null or longer data gives 0, nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintBarcode(PrinterHandle* handle, int type, const char* data);

/**
 * Prints a QR code: module size, error correction, store and print in one write.
 * @param handle in: the printer
 * @param moduleSize in: module size in dots
 * @param ecLevel in: error correction level 1 (lowest) to 4
 * @param data in: zero-terminated bytes, 1 to 65532; null, empty (VK_ERR_INVALID_ARGUMENT) or
 *        longer data gives 0, nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintQRCode(PrinterHandle* handle, int moduleSize, int ecLevel,
                                  const char* data);

/**
 * Prints a QR code of a given version from UTF-16 text, sent as UTF-8 (GS k a).
 * @param handle in: the printer
 * @param version in: symbol version (0 lets the printer choose)
 * @param ecLevel in: error correction level
 * @param text in: UTF-16 text; null, empty, unconvertible text or more than 65535 UTF-8 bytes
 *        give 0, nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintQRCodeWithVersion(PrinterHandle* handle, int version, int ecLevel,
                                             const char16_t* text);

/**
 * Prints line segments on one dot row (GS ').
 * @param handle in: the printer
 * @param count in: number of segments, 0 to 255; outside that range gives 0, nothing sent
 * @param starts in: count start positions in dots; null gives 0
 * @param ends in: count end positions in dots; null gives 0
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PrintHorizontalLines(PrinterHandle* handle, int count, const int* starts,
                                           const int* ends);

/** @} */

/** @addtogroup pictures
 *  @{ */

/**
 * Prints a picture as a raster bit image: converts the pixels to one dot per pixel and sends
 * the whole picture in one write, waiting up to 10 minutes for the port.
 * Pixel types (bytes in memory order; alpha is ignored): 1 one bit per pixel, leftmost pixel
 * in bit 7, 1 = dot; 2 the same with the leftmost pixel in bit 0; 3 8-bit gray, 0 black;
 * 4 R G B; 5 B G R; 6 A R G B; 7 R G B A; 8 A B G R; 9 B G R A. Gray and colour pixels print
 * a dot where they are dark: method 0 ordered dithering, 1 a threshold at the picture's mean
 * gray level (a picture of one single value then prints solid black); types 1 and 2 ignore
 * the method. Command kinds: 0 plain bands of 24 rows (GS v 0), 1 one run-length coded
 * command per row, 2 JBIG-coded bands of 24 rows. On a handle told its paper width
 * (Pos_SetPaperWidth) a wider picture is first scaled down to that width, aspect kept, and a
 * one-bit picture then prints as black and white dots whatever the method.
 * @param handle in: the printer
 * @param pixels in: height rows, stride bytes apart; the SDK only reads them
 * @param byteCount in: bytes readable at pixels; less than stride x height gives 0, nothing
 *        sent
 * @param width in: pixels per row
 * @param height in: rows; 0 sends an empty command for kinds 0 and 1 and fails for kind 2
 * @param stride in: bytes from the start of one row to the next; at least a row's bytes
 * @param pixelType in: 1 to 9, as above
 * @param binarizeMethod in: 0 or 1, as above
 * @param commandKind in: 0, 1 or 2, as above
 * @return 1 or 0: 0 also for null pixels, a negative number, codes outside their lists and
 *         pictures too large for the command (nothing sent)
 */
VKPRINTER_API int Pos_PrintPicture(PrinterHandle* handle, const unsigned char* pixels,
                                   int byteCount, int width, int height, int stride,
                                   int pixelType, int binarizeMethod, int commandKind);

/** @} */

/** @addtogroup pagemode
 *  @{ */

/**
 * Tells the handle how many dots its printer prints across the paper: 384 for 58 mm paper
 * (VK_PAPER_58MM), 576 for 80 mm (VK_PAPER_80MM), or the printer's own number. From then on
 * Pos_PrintPicture scales a picture wider than that down to the paper's width, its height in
 * the same proportion (rounded, at least one row), each dot the mean of the pixels it covers,
 * instead of sending dots the printer would cut off without a word. A handle that was never
 * told sends every picture as it is. Label pages (Label_DrawPicture) have their own size and
 * are not scaled.
 * @param handle in: the printer
 * @param dots in: VK_PAPER_MIN_DOTS (8) to VK_PAPER_MAX_DOTS (4096), or 0 to forget the width
 * @return 1, or 0 for another value (VK_ERR_INVALID_ARGUMENT; nothing changes) or an invalid
 *         handle; nothing is sent either way
 */
VKPRINTER_API int Pos_SetPaperWidth(PrinterHandle* handle, int dots);

/**
 * The paper width the handle was told with Pos_SetPaperWidth.
 * @param handle in: the printer
 * @param dots out: the width in dots, 0 when it was never told (or told to forget)
 * @return 1, or 0 for a null dots or an invalid handle
 */
VKPRINTER_API int Pos_GetPaperWidth(PrinterHandle* handle, int* dots);

/**
 * Enters page mode: motion units, page mode, page area, direction 0, then the default text
 * and barcode settings (line spacing 32, no extra spacing, size 0 x 0, barcode unit width 2,
 * height 60, human-readable line below in the larger font), which the handle also remembers.
 * Stops at the first command that fails; the commands before it stay sent.
 * @param handle in: the printer
 * @param unitX in: horizontal motion unit
 * @param unitY in: vertical motion unit
 * @param x in: page area left, dots
 * @param y in: page area top, dots
 * @param width in: page area width, dots
 * @param height in: page area height, dots
 * @return 1 when every command was sent, else 0
 */
VKPRINTER_API int Pos_EnterPageMode(PrinterHandle* handle, int unitX, int unitY, int x, int y,
                                    int width, int height);

/** Returns to standard mode (ESC S). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_SelectStandardMode(PrinterHandle* handle);

/**
 * Sets the page-mode print area (ESC W) and remembers it.
 * @param handle in: the printer
 * @param x in: left, dots @param y in: top, dots
 * @param width in: dots @param height in: dots
 * @return 1 or 0
 */
VKPRINTER_API int Pos_SetPageArea(PrinterHandle* handle, int x, int y, int width, int height);

/** Sets the page's print direction (ESC T n) and remembers it. @param handle in @param direction in: 0 to 3 @return 1 or 0 */
VKPRINTER_API int Pos_SetPageDirection(PrinterHandle* handle, int direction);

/** Sets the vertical print position in the page (GS $ nL nH). @param handle in @param n in: dots @return 1 or 0 */
VKPRINTER_API int Pos_SetVerticalAbsolutePosition(PrinterHandle* handle, int n);

/** Prints the page buffer; page mode stays selected (ESC FF). @param handle in @return 1 or 0 */
VKPRINTER_API int Pos_PrintPage(PrinterHandle* handle);

/* ---------------------------------------------------------------------------------------- */
/* Page-mode placement                                                                       */
/* ---------------------------------------------------------------------------------------- */
/*
 * Each call puts one object on the page: it sends the horizontal position (ESC $), the
 * vertical position (GS $) and the object's own command, one write each, and returns 1 when
 * every write succeeded; the first failed write ends the call with 0 (the commands before it
 * stay sent). x and y are dots, or a placement code: -1 the left (top) edge, -2 centred,
 * -3 against the right (bottom) edge of the page area. Sizes for the codes come from what
 * the handle last sent successfully: the page area and direction (in directions 1 and 3 x
 * runs along the page height and y along its width; an object larger than the area counts
 * as its size), the character size for text, and the barcode module width, height and
 * human-readable line for barcodes. An object that cannot be measured counts as 0 dots wide
 * and is still sent. The calls read those settings and never change them. Calls on one
 * handle from two threads may interleave their commands: place objects from one thread.
 */

/**
 * Places a barcode; the vertical position sent is the lowest dot row of its bars.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code (the object's top)
 * @param type in: barcode type, 0 to 8 or 65 to 73
 * @param data in: zero-terminated bytes, at most 255, checked as Pos_PrintBarcode checks them;
 *        null, longer or refused data gives 0 with nothing sent, not even the positions
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PageDrawBarcode(PrinterHandle* handle, int x, int y, int type,
                                      const char* data);

/**
 * Places a QR code (as Pos_PrintQRCode prints it), measured as the smallest symbol that holds
 * the data at the given level.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code
 * @param moduleSize in: module size in dots
 * @param ecLevel in: error correction level 1 (lowest) to 4; another level measures 0
 * @param data in: zero-terminated bytes, 1 to 65532; null, empty or longer data gives 0 with
 *        nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PageDrawQRCode(PrinterHandle* handle, int x, int y, int moduleSize,
                                     int ecLevel, const char* data);

/**
 * Places text sent as the bytes given; its first line is measured in character cells (12 x 24
 * dots below U+0100, else 24 x 24, times the character size). The vertical position sent is
 * the text's baseline, 3 dots above the bottom of the cell.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code
 * @param text in: zero-terminated bytes, measured as text in the user's locale (bytes it
 *        cannot read are sent at x and y as given, without placement); null gives 0
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PageDrawText(PrinterHandle* handle, int x, int y, const char* text);

/**
 * Places text as Pos_PageDrawText does and sends it as GBK.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code
 * @param text in: UTF-16 text; null or a character GBK lacks gives 0 with nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PageDrawTextGBK(PrinterHandle* handle, int x, int y, const char16_t* text);

/**
 * Places text as Pos_PageDrawText does and sends it as UTF-8.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code
 * @param text in: UTF-16 text; null or an unpaired surrogate gives 0 with nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PageDrawTextUTF8(PrinterHandle* handle, int x, int y,
                                       const char16_t* text);

/**
 * Draws a frame: fills the width x height box with color, then its inside, inset by
 * borderWidth on every side, with the other colour. Both fills are sent whatever the first
 * gave. Corners are sent as their low 16 bits, high byte first.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code
 * @param width in: dots @param height in: dots
 * @param borderWidth in: frame width in dots (low 8 bits)
 * @param color in: 1 black, 0 white (low 8 bits decide the inside's colour)
 * @return the result of the second fill, 1 or 0
 */
VKPRINTER_API int Pos_PageDrawRect(PrinterHandle* handle, int x, int y, int width, int height,
                                   int borderWidth, int color);

/**
 * Fills a width x height box, corners (x', y') and (x' + width - 1, y' + height - 1) sent as
 * their low 16 bits, high byte first.
 * @param handle in: the printer
 * @param x in: dots or placement code @param y in: dots or placement code
 * @param width in: dots @param height in: dots
 * @param color in: 1 black, 0 white
 * @return 1 or 0
 */
VKPRINTER_API int Pos_PageFillRect(PrinterHandle* handle, int x, int y, int width, int height,
                                   int color);

/** @} */

/** @addtogroup settings
 *  @{ */

/** Switches black-mark paper handling on. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_EnableBlackMarkMode(PrinterHandle* handle);

/** Switches black-mark paper handling off. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_DisableBlackMarkMode(PrinterHandle* handle);

/** Sets the longest distance searched for a mark. @param handle in @param length in: millimetres @return 1 or 0 */
VKPRINTER_API int Pos_SetBlackMarkMaxFindLength(PrinterHandle* handle, int length);

/** Feeds to the next black mark (GS FF). @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Pos_FindBlackMark(PrinterHandle* handle);

/**
 * Sets where printing starts relative to the black mark.
 * @param handle in: the printer @param offset in: dots, negative before the mark
 * @return 1 or 0
 */
VKPRINTER_API int Pos_SetBlackMarkPaperPrintPosition(PrinterHandle* handle, int offset);

/**
 * Sets where the paper is cut relative to the black mark.
 * @param handle in: the printer @param offset in: dots, negative before the mark
 * @return 1 or 0
 */
VKPRINTER_API int Pos_SetBlackMarkPaperCutPosition(PrinterHandle* handle, int offset);

/** Sets the print speed. @param handle in @param speed in: millimetres per second @return 1 or 0 */
VKPRINTER_API int Pos_SetPrintSpeed(PrinterHandle* handle, int speed);

/** Sets the print density. @param handle in @param density in: 0 light, 1 normal, 2 dark @return 1 or 0 */
VKPRINTER_API int Pos_SetPrintDensity(PrinterHandle* handle, int density);

/**
 * Sets the heating parameters (ESC 7).
 * @param handle in: the printer
 * @param heatDots in: dots heated at once; sent as heatDots / 8 - 1
 * @param onTimeUs in: heating time in microseconds; sent in units of 10
 * @param offTimeUs in: heating interval in microseconds; sent in units of 10
 * @return 1 or 0
 */
VKPRINTER_API int Pos_SetPrintHeatPara(PrinterHandle* handle, int heatDots, int onTimeUs,
                                       int offTimeUs);

/** @} */

/** @addtogroup queries
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Receipt printer queries                                                                   */
/* ---------------------------------------------------------------------------------------- */
/*
 * Each query drops bytes already received, asks the printer and waits for its answer on the
 * calling thread, for up to timeoutMs on a monotonic clock (setting the system clock does not
 * change the wait), so the call returns within about 100 ms after the time-out. A time-out of
 * 0 (or less) waits up to one second: an answer that is already there or arrives within that
 * second is caught, as it always was. A query that asks again does so once a second, counted
 * from its previous request. After any failure (-2 and -3 included) Port_GetLastError tells
 * VK_ERR_NO_REPLY (no answer in time) apart from the port's own failures. The answer also
 * reaches the received callback. Two threads must not query one handle at the same time: they
 * would take each other's answers. Codes: -1 invalid handle, no usable port or port closed
 * while waiting; -2 request written only in part; -3 read failed; -4 no answer in time;
 * another negative value is the port's own write failure.
 *
 * Ports that cannot read the printer's answers (a print queue, a file, a parallel port, a USB
 * printer without a way back) send no request at all: the query fails at once with the value
 * it always gave there (status -1; buffer -3, or -1 on a file port; print result -3) and
 * VK_ERR_NOT_SUPPORTED with a sentence that says the port cannot read answers.
 */

/**
 * Reads the four status bytes (answers to DLE EOT 1, 2, 3, 4).
 * @param handle in: the printer @param timeoutMs in: how long to wait
 * @return the four bytes, first answer in the lowest byte (negative when the fourth has bit 7
 *         set); -1 for any failure, including fewer than four bytes in time
 */
VKPRINTER_API int Pos_QueryPrinterStatus(PrinterHandle* handle, int timeoutMs);

/**
 * Asks whether the printer's buffer is empty (GS r 1, asked again after each quiet second).
 * @param handle in: the printer @param timeoutMs in: how long to wait
 * @return 0 empty (the printer answered), -4 not empty (no answer in time), or a failure code
 */
VKPRINTER_API int Pos_QueryPrinterBufferEmpty(PrinterHandle* handle, int timeoutMs);

/**
 * Asks whether the last ticket was printed. Each call on a handle carries the next index
 * (1, 2, ..., 9, 0, 1, ...), also when the previous call failed; while waiting the real-time
 * status is asked after each quiet second. Prints its progress on standard output.
 * @param handle in: the printer @param timeoutMs in: how long to wait
 * @return 0 printed, -103 not printed, -102 printer offline, -4 no matching answer in time,
 *         or a failure code
 */
VKPRINTER_API int Pos_QueryPrintResult(PrinterHandle* handle, int timeoutMs);

/** @} */

/** @addtogroup labels
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Label printer commands                                                                    */
/* ---------------------------------------------------------------------------------------- */
/*
 * A label is PageBegin, drawing calls, PageEnd and PagePrint; the printer checks the order.
 * Positions and sizes are in dots from the top left corner of the page. Results, byte rules,
 * time-outs and threads as for the receipt commands.
 */

/**
 * Opens a label page.
 * @param handle in: the printer
 * @param x in: dots @param y in: dots @param width in: dots @param height in: dots
 * @param rotation in: page rotation code
 * @return 1 or 0
 */
VKPRINTER_API int Label_PageBegin(PrinterHandle* handle, int x, int y, int width, int height,
                                  int rotation);

/** Closes the label page. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Label_PageEnd(PrinterHandle* handle);

/** Prints the closed page. @param handle in @param copies in: number of copies (low 8 bits) @return 1 or 0 */
VKPRINTER_API int Label_PagePrint(PrinterHandle* handle, int copies);

/**
 * Draws text, sent as GBK.
 * @param handle in: the printer
 * @param x in: dots @param y in: dots
 * @param fontHeight in: dots
 * @param style in: style word
 * @param text in: UTF-16 text; null or a character GBK lacks gives 0 with nothing sent
 * @return 1 or 0
 */
VKPRINTER_API int Label_DrawText(PrinterHandle* handle, int x, int y, int fontHeight, int style,
                                 const char16_t* text);

/**
 * Draws a barcode.
 * @param handle in: the printer
 * @param x in: dots @param y in: dots
 * @param type in: barcode type number
 * @param height in: bar height, dots
 * @param unitWidth in: module width, dots
 * @param rotation in: rotation code
 * @param data in: zero-terminated bytes; null gives 0. For types 0 to 8 (the symbologies of
 *        Pos_PrintBarcode in its order, Code 128 as plain ASCII text) data the symbology cannot
 *        carry gives 0 with nothing sent (VK_ERR_INVALID_ARGUMENT and why); other types are the
 *        label printer's own and their data goes as given
 * @return 1 or 0
 */
VKPRINTER_API int Label_DrawBarcode(PrinterHandle* handle, int x, int y, int type, int height,
                                    int unitWidth, int rotation, const char* data);

/**
 * Draws a rectangle frame from (x, y) to (x + width, y + height).
 * @param handle in: the printer
 * @param x in: dots @param y in: dots @param width in: dots @param height in: dots
 * @param lineWidth in: dots
 * @param color in: colour code (1 black)
 * @return 1 or 0
 */
VKPRINTER_API int Label_DrawRect(PrinterHandle* handle, int x, int y, int width, int height,
                                 int lineWidth, int color);

/**
 * Draws a picture on the label page in one command (mode 0), converted as Pos_PrintPicture
 * converts it; waits up to 10 seconds for the port.
 * @param handle in: the printer
 * @param x in: dots @param y in: dots (low 16 bits)
 * @param pixels in: height rows, stride bytes apart; the SDK only reads them
 * @param byteCount in: bytes readable at pixels; less than stride x height gives 0, nothing
 *        sent
 * @param width in: pixels per row; the rows rounded up to whole bytes must stay within 65535
 *        dots
 * @param height in: rows, at most 65535
 * @param stride in: bytes from the start of one row to the next
 * @param pixelType in: 1 to 9, as for Pos_PrintPicture
 * @param binarizeMethod in: 0 dithering or 1 mean threshold
 * @return 1 or 0: 0 also for null pixels, a negative number or codes outside their lists
 *         (nothing sent)
 */
VKPRINTER_API int Label_DrawPicture(PrinterHandle* handle, int x, int y,
                                    const unsigned char* pixels, int byteCount, int width,
                                    int height, int stride, int pixelType, int binarizeMethod);

/** Switches the printer into label mode. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Label_EnableLabelMode(PrinterHandle* handle);

/** Switches label mode off. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Label_DisableLabelMode(PrinterHandle* handle);

/** Starts the label calibration. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Label_CalibrateLabel(PrinterHandle* handle);

/** Feeds one label. @param handle in: the printer @return 1 or 0 */
VKPRINTER_API int Label_FeedLabel(PrinterHandle* handle);

/** @} */

/** @addtogroup compat
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Second names                                                                              */
/* ---------------------------------------------------------------------------------------- */
/*
 * Compat_<name> takes exactly the arguments of <name>, calls it and returns its result; one
 * row per entry point: X(target name, parameters, arguments).
 */
/**
 * The second names, one row per entry point: X(target name, (parameters), (arguments)). Each
 * Compat_ function is declared below and defined in the library from this one list.
 */
#define VKPRINTER_COMPAT_ENTRIES(X)                                                            \
    X(Pos_FeedDots, (PrinterHandle * h, int dots), (h, dots))                                  \
    X(Pos_FeedLines, (PrinterHandle * h, int lines), (h, lines))                               \
    X(Pos_PrintHorizontalLines, (PrinterHandle * h, int count, const int* starts,              \
                                 const int* ends), (h, count, starts, ends))                   \
    X(Pos_PrintQRCodeWithVersion, (PrinterHandle * h, int version, int ecLevel,                \
                                   const char16_t* text), (h, version, ecLevel, text))         \
    X(Pos_PrintTextUTF8, (PrinterHandle * h, const char16_t* text), (h, text))                 \
    X(Pos_ResetPrinter, (PrinterHandle * h), (h))                                              \
    X(Pos_SetAlignment, (PrinterHandle * h, int n), (h, n))                                    \
    X(Pos_SetHorizontalAbsolutePosition, (PrinterHandle * h, int n), (h, n))                   \
    X(Pos_SetMultiByteEncoding, (PrinterHandle * h, int n), (h, n))                            \
    X(Pos_SetMultiByteMode, (PrinterHandle * h), (h))                                          \
    X(Pos_SetLeftMargin, (PrinterHandle * h, int n), (h, n))                                   \
    X(Pos_SetPrintHeatPara, (PrinterHandle * h, int heatDots, int onTimeUs, int offTimeUs),    \
      (h, heatDots, onTimeUs, offTimeUs))                                                      \
    X(Pos_SetEmphasized, (PrinterHandle * h, int n), (h, n))                                   \
    X(Pos_SetCharacterSize, (PrinterHandle * h, int widthScale, int heightScale),              \
      (h, widthScale, heightScale))                                                            \
    X(Pos_Beep, (PrinterHandle * h, int count, int durationMs), (h, count, durationMs))        \
    X(Pos_PageDrawBarcode, (PrinterHandle * h, int x, int y, int type, const char* data),      \
      (h, x, y, type, data))                                                                   \
    X(Pos_PageDrawRect, (PrinterHandle * h, int x, int y, int width, int height,               \
                         int borderWidth, int color), (h, x, y, width, height, borderWidth,    \
                                                       color))                                 \
    X(Pos_PageDrawQRCode, (PrinterHandle * h, int x, int y, int moduleSize, int ecLevel,       \
                           const char* data), (h, x, y, moduleSize, ecLevel, data))            \
    X(Pos_PageFillRect, (PrinterHandle * h, int x, int y, int width, int height, int color),   \
      (h, x, y, width, height, color))                                                         \
    X(Pos_PageDrawText, (PrinterHandle * h, int x, int y, const char* text), (h, x, y, text))  \
    X(Pos_PageDrawTextGBK, (PrinterHandle * h, int x, int y, const char16_t* text),            \
      (h, x, y, text))                                                                         \
    X(Pos_PageDrawTextUTF8, (PrinterHandle * h, int x, int y, const char16_t* text),           \
      (h, x, y, text))                                                                         \
    X(Pos_SelectStandardMode, (PrinterHandle * h), (h))                                        \
    X(Pos_FeedAndHalfCutPaper, (PrinterHandle * h), (h))                                       \
    X(Pos_KickOutDrawer, (PrinterHandle * h, int pin, int onTime, int offTime),                \
      (h, pin, onTime, offTime))                                                               \
    X(Pos_PrintPage, (PrinterHandle * h), (h))                                                 \
    X(Pos_EnterPageMode, (PrinterHandle * h, int unitX, int unitY, int x, int y, int width,    \
                          int height), (h, unitX, unitY, x, y, width, height))                 \
    X(Pos_SetBarcodeHeight, (PrinterHandle * h, int n), (h, n))                                \
    X(Pos_SetBarcodeHriPosition, (PrinterHandle * h, int n), (h, n))                           \
    X(Pos_SetBarcodeUnitWidth, (PrinterHandle * h, int n), (h, n))                             \
    X(Pos_SetPageArea, (PrinterHandle * h, int x, int y, int width, int height),               \
      (h, x, y, width, height))                                                                \
    X(Pos_SetPageDirection, (PrinterHandle * h, int direction), (h, direction))                \
    X(Pos_SetLineSpacing, (PrinterHandle * h, int n), (h, n))                                  \
    X(Pos_SetUnderline, (PrinterHandle * h, int n), (h, n))                                    \
    X(Label_DrawBarcode, (PrinterHandle * h, int x, int y, int type, int height,               \
                          int unitWidth, int rotation, const char* data),                      \
      (h, x, y, type, height, unitWidth, rotation, data))                                      \
    X(Label_DrawRect, (PrinterHandle * h, int x, int y, int width, int height, int lineWidth,  \
                       int color), (h, x, y, width, height, lineWidth, color))                 \
    X(Label_DrawText, (PrinterHandle * h, int x, int y, int fontHeight, int style,             \
                       const char16_t* text), (h, x, y, fontHeight, style, text))              \
    X(Label_PageBegin, (PrinterHandle * h, int x, int y, int width, int height, int rotation), \
      (h, x, y, width, height, rotation))                                                      \
    X(Label_PageEnd, (PrinterHandle * h), (h))                                                 \
    X(Label_PagePrint, (PrinterHandle * h, int copies), (h, copies))

/** Declares one Compat_ entry of VKPRINTER_COMPAT_ENTRIES; undefined again at once. */
#define VKPRINTER_DECLARE_COMPAT(target, parameters, arguments) \
    VKPRINTER_API int Compat_##target parameters;
VKPRINTER_COMPAT_ENTRIES(VKPRINTER_DECLARE_COMPAT)
#undef VKPRINTER_DECLARE_COMPAT

/** @} */

/** @addtogroup listing
 *  @{ */

/* ---------------------------------------------------------------------------------------- */
/* Network printer discovery                                                                 */
/* ---------------------------------------------------------------------------------------- */
/*
 * A search broadcasts a query datagram to UDP port 3289 from each local IPv4 address in turn
 * (interfaces that are up and can broadcast, in interface order; once without a local
 * address when there is none) and reports every valid answer at once through the callback,
 * on the calling thread. Each pass lasts the time-out rounded up to whole seconds plus up to
 * one quiet second; the query is sent again after every quiet second, so a printer is
 * reported once per query it answers. The call blocks until the search ends. Another thread
 * ends it early by setting *stop to non-zero (with an atomic store); the flag is read before
 * every send and every receive, so the call returns within about a second. Several searches
 * may run at the same time on different threads.
 */

/**
 * Searches the local network for printers, reporting them with 8-bit texts.
 * @param timeoutMs in: length of each pass in ms, counted in whole seconds; 0 or less still
 *        sends one query
 * @param stop in: stop flag written by another thread; may be null (the search then runs to
 *        its end)
 * @param callback in: called once per answer with the local address the query went out from
 *        (null when the pass had no local address), the printer's MAC text
 *        ("00-11-22-AA-BB-CC"), its IP text ("192.168.1.20") and its name (the IP text when
 *        the printer gives none); the texts are valid only during the call; may be null
 * @param user in: passed to the callback as it stands
 * @return 0 (the search has no failure of its own: ports that cannot be opened are skipped)
 */
VKPRINTER_API int Port_DiscoverNetPrinters(int timeoutMs, const int* stop,
                                           NetPrinterCallback callback, void* user);

/**
 * Port_DiscoverNetPrinters with UTF-16 texts; an answer whose texts cannot be converted is
 * not reported.
 * @param timeoutMs in: as for Port_DiscoverNetPrinters
 * @param stop in: as for Port_DiscoverNetPrinters
 * @param callback in: as for Port_DiscoverNetPrinters, with UTF-16 texts; may be null
 * @param user in: passed to the callback as it stands
 * @return 0
 */
VKPRINTER_API int Port_DiscoverNetPrintersW(int timeoutMs, const int* stop,
                                            NetPrinterCallbackW callback, void* user);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VKPRINTER_H */
