local s, total = "", 0
for i = 1, 200000 do
    s = s .. "ab"
    if i % 500 == 0 then
        total = total + #s
        s = ""
    end
end
print(total)
