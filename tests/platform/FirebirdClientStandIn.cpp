// Stands in for fbclient.dll where no Firebird client is installed (Wine):
// the one entry the program looks up, answering something that is no null.
extern "C" __declspec(dllexport) void* fb_get_master_interface()
{
    static int master;
    return &master;
}
