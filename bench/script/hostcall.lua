local args = "abc"
local n = 0
for i = 1, 1000000 do
    n = args:len()
end
print(n)
