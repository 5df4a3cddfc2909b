// A shared library without the binding export, for the loader's tests.
extern "C" __attribute__((visibility("default"))) int NotABinding(void)
{
    return 1;
}
