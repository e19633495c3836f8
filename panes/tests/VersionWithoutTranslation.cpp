// A library that only carries a version block (VersionWithoutTranslation.rc) for the tests.
extern "C" __declspec(dllexport) int VersionWithoutTranslationMarker()
{
    return 0;
}
