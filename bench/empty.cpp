// The floor of any program: an empty static process, for bench/startup.py.
int main()
{
    return 0;
}
