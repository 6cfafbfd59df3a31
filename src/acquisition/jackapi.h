#pragma once
// libjack, loaded when first needed (dlopen) rather than linked: the program
// starts without it, and runs without JACK where the library is not
// installed. Every call of ours into libjack goes through the table below,
// resolved once, on first use, from any thread.
//
// Each function must be in the library. A definition of the same name that
// the process already has (libjack loaded by another library, or a stand-in
// of a test or benchmark that counts calls) is taken before the loaded
// library's.

#include <jack/jack.h>

#include <QString>

#include <optional>

// The functions we call, as X(field, libjack's name).
#define DURADIR_JACK_FUNCTIONS(X)                                                                                      \
    X(ClientOpen, jack_client_open)                                                                                    \
    X(ClientClose, jack_client_close)                                                                                  \
    X(Activate, jack_activate)                                                                                         \
    X(Deactivate, jack_deactivate)                                                                                     \
    X(GetSampleRate, jack_get_sample_rate)                                                                             \
    X(GetBufferSize, jack_get_buffer_size)                                                                             \
    X(SetProcessCallback, jack_set_process_callback)                                                                   \
    X(SetBufferSizeCallback, jack_set_buffer_size_callback)                                                            \
    X(SetPortRegistrationCallback, jack_set_port_registration_callback)                                                \
    X(SetClientRegistrationCallback, jack_set_client_registration_callback)                                            \
    X(SetPortConnectCallback, jack_set_port_connect_callback)                                                          \
    X(SetPortRenameCallback, jack_set_port_rename_callback)                                                            \
    X(OnInfoShutdown, jack_on_info_shutdown)                                                                           \
    X(SetErrorFunction, jack_set_error_function)                                                                       \
    X(SetInfoFunction, jack_set_info_function)                                                                         \
    X(PortRegister, jack_port_register)                                                                                \
    X(PortGetBuffer, jack_port_get_buffer)                                                                             \
    X(PortName, jack_port_name)                                                                                        \
    X(PortConnected, jack_port_connected)                                                                              \
    X(PortGetAllConnections, jack_port_get_all_connections)                                                            \
    X(PortDisconnect, jack_port_disconnect)                                                                            \
    X(Connect, jack_connect)                                                                                           \
    X(Disconnect, jack_disconnect)                                                                                     \
    X(GetPorts, jack_get_ports)                                                                                        \
    X(Free, jack_free)

struct TJackApi {
#define DURADIR_JACK_FIELD(field, name) decltype(&::name) field = nullptr;
    DURADIR_JACK_FUNCTIONS(DURADIR_JACK_FIELD)
#undef DURADIR_JACK_FIELD
};

// The table, loaded on the first call (thread-safe); nullptr when libjack
// cannot be loaded or lacks one of the functions. Never unloaded.
const TJackApi* JackApi();

// Why JackApi() is nullptr, in words for the user ("The JACK library could
// not be loaded: ..." with the loader's own text); empty when it loaded.
// Loads the table if that has not been done yet.
QString JackLibraryProblem();

// One attempt to load a table from the library file name (as dlopen takes
// it), not kept: the table, or none with the loader's text in *error (a
// file that is not there, or a function it lacks). The library stays loaded
// when a table is returned.
std::optional<TJackApi> LoadJackApi(const char* library, QString* error);

// For tests: the library that JackApi() loads (default "libjack.so.0").
// Takes effect only before the first JackApi(); false after it.
bool SetJackLibraryName(const char* library);
