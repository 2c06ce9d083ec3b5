// The hooks the module entry calls on the first InitDll and the last ExitDll.
// The module needs no set-up of its own: everything is built on demand.

bool InitModule()
{
    return true;
}

bool DeinitModule()
{
    return true;
}
